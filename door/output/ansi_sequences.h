// The ANSI texts the door puts inside what it sends: colours (only for a
// caller with ANSI) and cursor positions (always).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

// Selects PC colour `fg` (0-15, 16-31 blinking) on `bg` (0-7). Every
// sequence starts with the reset 0 so no attribute carries over. Empty when
// `ansi` is off, so a caller without ANSI gets plain text.
std::string ColourSequence(bool ansi, int fg, int bg);

// A colour sequence as ColourSequence makes it at the start of `text`: the
// PC attribute it selects and its length. nullopt for any other text (a
// sequence from elsewhere, or one cut short), which is left to the ANSI
// interpreter.
struct ColourSequenceRead {
  uint8_t attr = 0;
  size_t length = 0;
};
std::optional<ColourSequenceRead> ReadColourSequence(std::string_view text);

// ESC [ row ; column H, whatever the ANSI mode.
std::string CursorSequence(int col, int row);

}  // namespace yakka
