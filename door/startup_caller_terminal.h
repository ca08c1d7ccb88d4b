// Whose terminal the door runs on. A host that starts the door on the
// caller's own pty (or hands it the caller's socket as standard input)
// makes the door's terminal the caller's line: the door must then have no
// local screen or keyboard, or every key the caller types would be a
// sysop's key. The sysop answers through the console socket instead.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/environment.h"
#include "common/files/files.h"
#include "door/line/line.h"

namespace yakka {

// The log line written once when the door runs without a local console.
inline constexpr const char* kNoLocalConsoleLog =
    "No local console: the caller's line is the door's own terminal; the sysop answers with yakkacon";

// True when `line_name` (a YAKKA_COMn value) names the same terminal, socket or
// file as one of `terminal_fds`; /dev/tty always is the door's terminal.
bool LineIsOneOf(std::string_view line_name, std::span<const int> terminal_fds);

// True when the line DORINFO1.DEF of the current directory names is the
// door's standard input, output or error. False in local mode and when
// the file cannot be read (start-up then ends before any line is opened).
bool CallerIsOnDoorTerminal(const Environment& env, const Files& files);

// True when a hang-up of the door's controlling terminal says nothing about
// the caller: the caller is on a socket of its own and the door has no
// terminal of the sysop's (the host's pty of a socket door).
bool TerminalHangUpIsNotTheCallers(const Line& line, int console_tty_fd);

}  // namespace yakka
