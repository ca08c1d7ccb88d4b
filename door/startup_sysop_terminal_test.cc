/*
 * Checks the decision on whose terminal the door has, and the facts that decision rests on. The
 * table test feeds WhyTerminalIsNotTheSysops hand-made terminals and process trees and compares
 * the full log text, so no real session is needed. The second test opens a real pty and checks
 * what DescribeTerminal reports for it.
 */
#include "door/startup_sysop_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace yakka {
namespace {

// Answers from a fixed map. A pid that is not in it gives nullopt, which the code under test
// reports as a process that cannot be read; an empty table therefore stands for a session that has
// ended.
class FakeProcessTable final : public ProcessTable {
 public:
  explicit FakeProcessTable(std::map<int, ProcessEntry> processes) : processes_(std::move(processes)) {}
  std::optional<ProcessEntry> find(int pid) const override {
    const auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<int, ProcessEntry> processes_;
};

// The door's terminal controls session 100; its leader's parent is 50.
// The door is process 200, started from the leader through `between`
// (nearest the door first). The kernel names a program by its file,
// whatever its argv[0] says.
constexpr int kDoor = 200;
// Builds the chain of parents from the door up to process 1. With `between` {"sh", "bbs"}, 200 is
// the door with parent 201, 201 is sh with parent 202, and 202 is bbs with parent 100, the leader.
// The walk up from the door accepts sh and stops at bbs, hence "bbs (process 202)" in the expected
// text.
FakeProcessTable SessionUnder(const std::string& starter, const std::string& leader_argv0,
                              const std::vector<std::string>& between = {}) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "-/bin/zsh" becomes "zsh" here; "-bash" loses its dash on the next line.
  std::string file = leader_argv0.substr(leader_argv0.rfind('/') + 1);
  if (file.starts_with('-')) file.erase(0, 1);
  std::map<int, ProcessEntry> processes = {
      {1, {0, "systemd", "/sbin/init"}},
      {50, {1, starter, starter}},
      {100, {50, file, leader_argv0}},
  };
  // The door, then each program between it and the leader.
  const int last = kDoor + static_cast<int>(between.size());
  // With nothing in between, the door's parent is the leader itself.
  processes[kDoor] = {between.empty() ? 100 : kDoor + 1, "yakka", "yakka"};
  for (int pid = kDoor + 1; pid <= last; ++pid) {
    const std::string& name = between[static_cast<size_t>(pid - kDoor - 1)];
    // The last program hangs from the leader, 100; the others have the next higher pid as parent.
    processes[pid] = {pid == last ? 100 : pid + 1, name, name};
  }
  return FakeProcessTable(processes);
}

// The controlling terminal carries session 100, the leader's pid in SessionUnder, so the two must
// be changed together.
TEST(SysopTerminal, WhoseSessionTheTerminalIs) {
  const DoorTerminal controlling{"/dev/pts/3", false, 100};
  const DoorTerminal not_controlling{"/dev/pts/3", false, std::nullopt};
  const DoorTerminal virtual_console{"/dev/tty2", true, std::nullopt};
  const Environment plain{{"HOME=/home/jay"}};
  const Environment asked{{"YAKKA_LOCAL_CONSOLE=yes"}};
  // `env` is a reference: the named environments outlive the table, and the one built inside a
  // case lives as long as the table because brace initialisation binds it directly.
  const struct {
    const char* what;
    const Environment& env;
    DoorTerminal terminal;
    FakeProcessTable processes;
    std::string why;  // "" when the terminal is the sysop's
  } cases[] = {
      {"a tmux pane", plain, controlling, SessionUnder("tmux: server", "sh"), ""},
      {"a screen window", plain, controlling, SessionUnder("screen", "/bin/bash"), ""},
      {"a terminal emulator", plain, controlling, SessionUnder("gnome-terminal-", "bash"), ""},
      {"a login shell over ssh", plain, controlling, SessionUnder("sshd-session", "-bash"), ""},
      {"a login shell by path", plain, controlling, SessionUnder("sshd", "-/bin/zsh"), ""},
      {"a login shell on a serial line", plain, controlling, SessionUnder("login", "-sh"), ""},
      {"a sysop's script over ssh", plain, controlling, SessionUnder("sshd-session", "-bash", {"sh", "bash"}), ""},
      {"a BBS run from the login shell's profile", plain, controlling,
       SessionUnder("sshd-session", "-bash", {"sh", "bbs"}),
       "the door on /dev/pts/3 was started by bbs (process 202) under the login shell of sshd-session, not by the "
       "sysop's shell"},
      {"a virtual console", plain, virtual_console, FakeProcessTable({}), ""},
      {"asked for", asked, not_controlling, FakeProcessTable({}), ""},
      {"a BBS as the account's login shell", plain, controlling, SessionUnder("sshd-session", "-bbs"),
       "the session of /dev/pts/3 is bbs (process 100) under sshd-session, not a sysop's login shell"},
      {"a forced command over ssh", plain, controlling, SessionUnder("sshd", "bash"),
       "the session of /dev/pts/3 is bash (process 100) under sshd, not a sysop's login shell"},
      {"a BBS host's pty", plain, controlling, SessionUnder("enigma-bbs", "yakka"),
       "the session of /dev/pts/3 was started by enigma-bbs (process 50), not by a sysop's login or terminal"},
      {"a login shell under a BBS", plain, controlling, SessionUnder("bbsd", "-bash"),
       "the session of /dev/pts/3 was started by bbsd (process 50), not by a sysop's login or terminal"},
      {"not the controlling terminal", plain, not_controlling, SessionUnder("tmux: server", "sh"),
       "/dev/pts/3 is not the door's controlling terminal, so nothing shows it is the sysop's"},
      {"the override spelt otherwise", Environment{{"YAKKA_LOCAL_CONSOLE=1"}}, not_controlling, FakeProcessTable({}),
       "/dev/pts/3 is not the door's controlling terminal, so nothing shows it is the sysop's"},
      {"the session has ended", plain, controlling, FakeProcessTable({}),
       "the session of /dev/pts/3 (process 100) cannot be read"},
      {"its starter has ended", plain, controlling, FakeProcessTable({{100, {50, "sh", "sh"}}}),
       "the session of /dev/pts/3 was started by process 50, which cannot be read"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WhyTerminalIsNotTheSysops(c.env, c.terminal, c.processes, kDoor), c.why) << c.what;
  }
}

TEST(SysopTerminal, APtyOfTheDoorsOwnIsNeitherControllingNorAVirtualConsole) {
  // O_NOCTTY matters here and on the slave: a test process that leads a session without a terminal
  // could otherwise gain this pty as its controlling one, and the session check below would fail.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  // The slave of a locked pty cannot be opened, so this must come before open.
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a static buffer that a later call overwrites, hence the copy.
  const std::string path = ptsname(master);
  const int slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  const DoorTerminal terminal = DescribeTerminal(slave);
  EXPECT_EQ(terminal.name, path);
  EXPECT_FALSE(terminal.virtual_console);
  // tcgetsid fails for a terminal that is not the caller's controlling one, which leaves the
  // session unset.
  EXPECT_FALSE(terminal.session);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace yakka
