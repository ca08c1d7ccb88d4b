// The ANSI texts the door puts inside what it sends: colours (only for a
// caller with ANSI) and cursor positions (always).
#pragma once

#include <string>

namespace yakka {

// Selects PC colour `fg` (0-15, 16-31 blinking) on `bg` (0-7). Every
// sequence starts with the reset 0 so no attribute carries over. Empty when
// `ansi` is off, so a caller without ANSI gets plain text.
std::string ColourSequence(bool ansi, int fg, int bg);

// ESC [ row ; column H, whatever the ANSI mode.
std::string CursorSequence(int col, int row);

}  // namespace yakka
