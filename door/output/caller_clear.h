// A form feed clears a BBS terminal's screen, but xterm-style terminals take
// it as a line feed. In ANSI mode the caller gets the ANSI clear and home
// after it: a terminal that cleared on the form feed clears again, one that
// moved down a line is cleared and homed, both end at the top left.
#pragma once

#include <string>
#include <string_view>

namespace yakka {

inline constexpr std::string_view kAnsiClearAndHome = "\x1b[2J\x1b[H";

// `text` as it goes to the caller's line: unchanged without ANSI.
std::string WithAnsiClears(std::string_view text, bool ansi);

}  // namespace yakka
