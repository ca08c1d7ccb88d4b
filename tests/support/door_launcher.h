// The one way the end-to-end tests start the real door: the same command
// line whether it runs in tmux as the sysop's console or in a forked child
// (a node manager's headless door, a pty of the test's own, a socket).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_launch.h"
#include "tests/support/pty_caller.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {

struct DoorLaunch {
  std::string node_dir{};            // the door's current directory
  std::string system_dir{};          // RA; empty runs without it
  std::string line{};                // YAKKA_COM1; empty leaves it unset
  bool forced = false;               // /F: the sysop breaks in
  std::vector<std::string> args{};   // further arguments
  std::string faketime{};            // when set, the door's clock starts there
  std::vector<std::string> wrapper{};  // a command the door runs under (strace and its options)
  std::map<std::string, std::string> env{};  // over the defaults (speaker off, no locks)
  // Shell commands run in tmux before the door, by bash (for its /dev/tcp,
  // as a BBS hands the caller's socket down on a descriptor); when they
  // fail the door is not started.
  std::string before{};
  // Shell commands run after the door in tmux, with its exit status in $s;
  // "door ended: N" follows them on the sysop's screen.
  std::string after{};
};

// Removes what killed faketime wrappers left in /dev/shm, which would stop
// a later wrapper that gets the same process number.
void ClearStaleFaketimeFiles();
// The door with its arguments, faketime in front when asked for.
std::vector<std::string> DoorArgv(const DoorLaunch& launch);
// The environment the door gets on top of the test's own.
std::map<std::string, std::string> DoorEnvironment(const DoorLaunch& launch);

// Starts the door in tmux, 80 x 25, as the sysop's console.
std::unique_ptr<TmuxSession> StartDoor(const DoorLaunch& launch);
// The door as a child of the test: the node directory, the environment and
// the command line; the caller adds descriptors and the rest.
ChildLaunch DoorChild(const DoorLaunch& launch);

// What each side sees, waited for; a failure shows what came instead.
::testing::AssertionResult CallerSaw(PtyCaller& caller, const std::string& text,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
::testing::AssertionResult SysopSaw(TmuxSession& sysop, const std::string& text,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace yakka::test
