// The one way the end-to-end tests start a process of their own: what it
// runs, in which directory, as whom, with which descriptors and which
// environment. All of it is set in the child between fork() and exec, in
// that order (the user first, so files are opened as that user). A step
// that fails ends the child with 126; a program that cannot be run, 127.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yakka::test {

// Another user: `name` set takes its groups from the group file, else
// `groups` are the supplementary groups.
struct ChildUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name{};
  std::vector<gid_t> groups{};
};

struct ChildLaunch {
  std::vector<std::string> argv{};  // argv[0] is searched on PATH
  std::function<int()> body{};      // runs instead of argv; its result is the exit status
  std::string dir{};                // empty: the test's own
  std::optional<ChildUser> user{};
  std::optional<mode_t> umask{};
  // Descriptors of the child: each key is given the test's descriptor of
  // that number (kept open across exec), or the file of that path, opened
  // after the directory change (standard input to read, the others to write
  // afresh, /dev/null both; one path named twice is one open file).
  std::map<int, int> fds{};
  std::map<int, std::string> files{};
  bool new_session = false;  // setsid(): no controlling terminal, a group of its own
  bool controlling_terminal = false;  // with new_session: descriptor 0's terminal becomes it
  // No signal blocked and the usual ones at their defaults, as a host's
  // child starts (the tests ignore SIGPIPE, which a child would inherit).
  bool default_signals = false;
  bool clear_env = false;    // `env` alone, not on top of the test's own
  std::vector<std::string> unset{};
  std::map<std::string, std::string> env{};
};

// Forks and starts `launch` in the child; the child's pid (-1 when fork failed).
pid_t StartChild(const ChildLaunch& launch);
// The same in a child forked already (by forkpty(), say).
[[noreturn]] void BecomeChild(const ChildLaunch& launch);

// Starts `launch` and waits for it: its exit status, -1 when it did not exit.
int RunChild(const ChildLaunch& launch);

// Ends a child started here: SIGTERM, up to two seconds to go, then SIGKILL;
// reaped either way. Nothing for a pid of 0 or less.
void StopChild(pid_t pid);

}  // namespace yakka::test
