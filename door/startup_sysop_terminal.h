// Whether the door's terminal is the sysop's. A host may start the door on
// a pty of its own that relays the caller (a BBS's pty per door, a login
// shell or forced command under sshd), so a terminal is taken for the
// sysop's only when something says so: YAKKA_LOCAL_CONSOLE=yes, a virtual
// console, or a controlling terminal whose session a sysop's terminal
// program (tmux, screen, a terminal emulator) or login (a login shell under
// sshd or login) started. Anything else runs the door without a local
// console; the sysop answers with yakkacon.
#pragma once

#include <optional>
#include <string>

#include "common/environment.h"
#include "common/files/files.h"
#include "common/process_table.h"

namespace yakka {

struct DoorTerminal {
  std::string name;             // its device, for the log
  bool virtual_console = false;  // /dev/ttyN
  std::optional<int> session;   // its session, when it is the door's controlling terminal
};

// What the door can see of the terminal on `fd`.
DoorTerminal DescribeTerminal(int fd);

// Empty when `terminal` is the sysop's; else why not, for the log. `door`
// is the door's own process: under a login session only shells (the
// sysop's scripts) may stand between it and the login shell.
std::string WhyTerminalIsNotTheSysops(const Environment& env, const DoorTerminal& terminal,
                                      const ProcessTable& processes, int door);

// The "No local console: ..." line for a door whose terminal must not be
// its local console (the caller's line, or a terminal not the sysop's);
// empty when the terminal is the sysop's or there is none.
std::string NoLocalConsoleLog(const Environment& env, const Files& files, const ProcessTable& processes);

}  // namespace yakka
