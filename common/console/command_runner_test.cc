#include "common/console/command_runner.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(ShellQuote, HostileTextStaysOneWordOfData) {
  test::TempDir dir;
  std::string marker = dir.file("pwned");
  const std::string cases[] = {
      "",      "plain",         "two words", "it's",           "'",    "''\\''",
      "\\",    "\"$HOME\"",     "`id`",      "$(touch " + marker + ")", "a;touch " + marker,
      "*",     "-n",            "line\nbreak", "tab\there",    "| touch " + marker + " &",
      "\xff\x01\x7f",
  };
  for (const std::string& text : cases) {
    std::string out = dir.file("out");
    test::FakeConsole console;
    // The text makes a round trip: printf %s writes its argument unchanged, so the file equals the
    // text only if the shell saw a single word.
    int status = RunCommand(console, "printf %s " + ShellQuote(text) + " > " + ShellQuote(out));
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(dir.read("out"), text);
  }
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a quoted text ran as a command";
  EXPECT_EQ(ShellQuote(std::string("a\0b", 3)), "'ab'");
}

TEST(RunCommand, HandsTheTerminalOverAndGivesTheStatus) {
  test::FakeConsole console;
  EXPECT_EQ(RunCommand(console, "exit 3"), 3);
  EXPECT_EQ(console.events, (std::vector<std::string>{"suspend", "resume"}));
  // $$ is the shell's own pid, so the shell itself dies of the signal: 128 + 15 gives 143.
  EXPECT_EQ(RunCommand(console, "kill -TERM $$"), 128 + SIGTERM);
  // The explicit length 12 keeps the NUL and what follows it; a plain literal would end at "true"
  // and succeed.
  EXPECT_EQ(RunCommand(console, std::string("true\0; false", 12)), -1);  // never cut short
}

TEST(RunCommand, ChildGetsDefaultSignalsAndAnOpenMask) {
  test::TempDir dir;
  // Ignored signals and the blocked mask both survive exec, so one of each is set here; without
  // the reset in the child, grep would find non-zero masks.
  struct sigaction ignore{}, old_usr2{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &old_usr2);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigprocmask(SIG_BLOCK, &block, &old_mask);

  test::FakeConsole console;
  std::string out = dir.file("status");
  EXPECT_EQ(RunCommand(console, "grep -E '^Sig(Blk|Ign)' /proc/self/status > " + ShellQuote(out)), 0);

  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGUSR2, &old_usr2, nullptr);
  EXPECT_EQ(dir.read("status"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// A host may start the door with a socket on standard input that is not
// its line; a program the door starts never reads the caller from it.
TEST(RunCommand, ASocketOnStandardInputIsNotPassedOn) {
  test::TempDir dir;
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_EQ(write(pair[1], "keys", 4), 4);
  ::close(pair[1]);  // without the fix, the program reads "keys" and the end
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(pair[0], STDIN_FILENO), STDIN_FILENO);
  test::FakeConsole console;
  const std::string out = dir.file("stdin");
  const int status =
      RunCommand(console, "readlink /proc/self/fd/0 > " + ShellQuote(out) + "; cat >> " + ShellQuote(out));
  dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(pair[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("stdin"), "/dev/null\n");
}

// A terminal whose door is asked to stop once the program has started; it
// gives the program its TERM and counts the turns it was served in.
class StoppingHandOver : public TerminalHandOver {
 public:
  void suspend() override {}
  void resume() override {}
  std::vector<std::pair<std::string, std::string>> program_environment() const override {
    return {{"TERM", "yakka-test"}};
  }
  void serve_while_handed_over(int wake_fd, int timeout_ms) override {
    ++served;
    TerminalHandOver::serve_while_handed_over(wake_fd, timeout_ms);
  }
  // An empty function means that no stop is ever asked.
  bool stop_requested() const override { return stop && stop(); }
  std::function<bool()> stop;
  int served = 0;
};

// Each wait passes its whole time-out on `clock` but only a little of it in
// fact, so the grace before a kill needs no real seconds.
class FastForwardHandOver : public StoppingHandOver {
 public:
  void serve_while_handed_over(int wake_fd, int timeout_ms) override {
    StoppingHandOver::serve_while_handed_over(wake_fd, std::min(timeout_ms, 10));
    fake.advance_ms(timeout_ms);
  }
  int64_t monotonic_ms() const override { return fake.monotonic_ms(); }
  test::FakeClock fake;
};

TEST(RunCommand, ServesWhileWaitingAndPassesTheTerminalsTerm) {
  FastForwardHandOver terminal;
  EXPECT_EQ(RunCommand(terminal, "sleep 0.05; test \"$TERM\" = yakka-test"), 0);
  EXPECT_GE(terminal.served, 2);  // the wait was not one blocking waitpid
}

// A stop asked of the door ends the program's whole process group: a hang-up
// first, a kill for what ignores it.
TEST(RunCommand, StopHangsUpOnTheProgramsGroupThenKillsIt) {
  test::TempDir dir;
  const std::string pid_file = dir.file("pid");
  const struct {
    std::string command;
    int status;
  } cases[] = {
      {"sleep 30 & echo $! > " + pid_file + "; wait", 128 + SIGHUP},
      {"trap '' HUP; sleep 30 & echo $! > " + pid_file + "; wait; sleep 30", 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    FastForwardHandOver terminal;
    // Once the program is under way: its child has started.
    terminal.stop = [&] { return access(pid_file.c_str(), F_OK) == 0 && !dir.read("pid").empty(); };
    unlink(pid_file.c_str());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand(terminal, c.command), c.status) << c.command;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.command;
    // The program's own child went with it.
    const std::string stat_file = "/proc/" + dir.read("pid").substr(0, dir.read("pid").size() - 1) + "/stat";
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
      std::ifstream in(stat_file);
      std::string pid, name, state;
      gone = !(in >> pid >> name >> state) || state == "Z";
      if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << c.command;
  }
}

TEST(RunShell, RunsTheUsersShell) {
  test::TempDir dir;
  std::string shell = dir.file("shell");
  std::string out = dir.file("ran");
  {
    // The inner scope closes the script before it runs: its text is flushed, and Linux refuses to
    // execute a file still open for writing.
    std::ofstream script(shell);
    script << "#!/bin/sh\necho \"$0\" > " << ShellQuote(out) << "\nexit 4\n";
  }
  chmod(shell.c_str(), 0755);
  const char* old = getenv("SHELL");
  // Copied, because setenv may invalidate the pointer getenv gave.
  std::string saved = old ? old : "";
  setenv("SHELL", shell.c_str(), 1);
  test::FakeConsole console;
  EXPECT_EQ(RunShell(console), 4);
  if (old) setenv("SHELL", saved.c_str(), 1);
  else unsetenv("SHELL");
  EXPECT_EQ(dir.read("ran"), shell + "\n");
}

}  // namespace
}  // namespace yakka
