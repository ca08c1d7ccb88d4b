// The caller on the door's own standard input and output, as BBS software
// gives a native door: it spawns the door on a pty whose other end is the
// caller, or with the caller's socket as standard input.
#pragma once

#include <string>

#include "common/environment.h"
#include "dropfile/drop_info.h"

namespace yakka {

// True when the drop file gives no line of the door's own, so the caller is
// on standard input: `forced` (--stdio); DOOR32.SYS with handle -1, or a
// handle 0 to 2 that is a terminal; DOOR.SYS naming a COM port that no
// YAKKA_COMn makes concrete, while standard input is a terminal.
bool CallerOnStdio(const DropInfo& info, const Environment& env, bool forced);

// Where the caller is when the drop file asks for local mode (DOOR32.SYS
// comm type 0, DOOR.SYS COM0 without YAKKA_COM0). Hosts write that for
// telnet callers too, so it never makes the door's terminal the sysop's:
// a connected socket on DOOR32.SYS line 2 is the caller (telnet), else a
// terminal or socket on standard input is; with neither there is no caller
// to run for.
enum class LocalModeCaller { kNotAsked, kSocketOfLine2, kStandardInput, kNone };
LocalModeCaller CallerOfLocalMode(const DropInfo& info, const Environment& env);

struct StdioLine {
  int fd = -1;          // open for reading and writing, kept across exec
  bool socket = false;  // a socket, else a terminal
};

// The descriptor the door's line is to use for standard input and output:
// standard input itself when it may be written too, else the terminal
// opened again. A std::runtime_error when standard input is neither a
// terminal nor a socket.
StdioLine OpenStdioLine();

}  // namespace yakka
