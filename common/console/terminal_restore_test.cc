#include "common/console/terminal_restore.h"

#include <signal.h>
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

}  // namespace
}  // namespace yakka
