#include "common/console/terminal_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace yakka {
namespace {

// Runs `body` in a child whose standard output is a pipe; what it wrote and
// how it ended.
std::pair<std::string, int> InChild(void (*body)()) {
  int out[2];
  if (pipe(out) != 0) return {"", -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    body();
    _exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, status};
}

TEST(TerminalRestore, CrashWritesTheRestoreAndDiesOfTheSignal) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
    static int which;
    which = sig;
    auto [text, status] = InChild([] {
      InstallSignalHandlers(-1, nullptr, "<restore>");
      raise(which);
    });
    EXPECT_EQ(text, "<restore>") << sig;
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}

TEST(TerminalRestore, NothingIsWrittenOnceRestoredInOrder) {
  auto [text, status] = InChild([] {
    InstallSignalHandlers(-1, nullptr, "<restore>");
    ClearCrashRestore();
    raise(SIGSEGV);
  });
  EXPECT_EQ(text, "");
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(TerminalRestore, StopSignalsOnlyRaiseTheFlag) {
  auto [text, status] = InChild([] {
    InstallSignalHandlers(-1, nullptr, "<restore>");
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) raise(sig);
    ssize_t n = write(STDOUT_FILENO, StopRequested() ? "stop" : "none", 4);
    (void)n;
  });
  EXPECT_EQ(text, "stop");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The kernel's SIGHUP for a hang-up of the controlling terminal is passed
// over once asked for; a SIGHUP sent with kill() still stops.
TEST(TerminalRestore, TerminalHangUpsCanBeIgnoredButNotKill) {
  static int master;
  master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  static int ready_fd;
  ready_fd = ready[1];
  pid_t pid = fork();
  if (pid == 0) {
    ::close(ready[0]);
    // A session of its own with the pty as its controlling terminal.
    setsid();
    const int slave = open(ptsname(master), O_RDWR);
    ::close(master);
    InstallSignalHandlers(-1, nullptr, "");
    IgnoreTerminalHangUps();
    // Held back until it has come, so it is seen with the kernel's code.
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, nullptr);
    ::close(slave);
    ssize_t n = write(ready_fd, "r", 1);
    (void)n;
    sigset_t pending;
    for (int i = 0; i < 1000; ++i) {
      sigpending(&pending);
      if (sigismember(&pending, SIGHUP)) break;
      usleep(10000);
    }
    if (!sigismember(&pending, SIGHUP)) _exit(3);
    sigprocmask(SIG_UNBLOCK, &hup, nullptr);
    if (StopRequested()) _exit(1);
    kill(getpid(), SIGHUP);
    _exit(StopRequested() ? 0 : 2);
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ::close(master);  // the terminal hangs up
  ::close(ready[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the hang-up stopped, 2: kill did not, 3: no hang-up came";
}

}  // namespace
}  // namespace yakka
