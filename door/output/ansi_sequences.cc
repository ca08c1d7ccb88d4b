/*
 * Builds the escape texts for colours and cursor moves, and reads back the colour ones.
 * ReadColourSequence mirrors ColourSequence part by part, so a change to the order or form of one
 * must be made in the other.
 */
#include "door/output/ansi_sequences.h"

#include "common/screen/cell_buffer.h"
#include "common/screen/colour_order.h"

namespace yakka {

namespace {

// Red and blue trade places between the two orders: 1 becomes '4', 4 becomes '1', and 14 counts as
// 6 and gives '3'.
char AnsiDigit(int pc_colour) { return static_cast<char>('0' + SwapColourOrder(pc_colour)); }

}  // namespace

std::string ColourSequence(bool ansi, int fg, int bg) {
  if (!ansi) return {};
  std::string seq = "\x1b[0;";
  if (fg & 8) seq += "1;";
  if (fg & 16) seq += "5;";
  seq += '3';
  seq += AnsiDigit(fg);
  seq += ";4";
  seq += AnsiDigit(bg);
  seq += 'm';
  return seq;
}

std::optional<ColourSequenceRead> ReadColourSequence(std::string_view text) {
  constexpr std::string_view kStart = "\x1b[0;";
  if (!text.starts_with(kStart)) return std::nullopt;
  size_t at = kStart.size();
  auto take = [&](std::string_view part) {
    if (!text.substr(at).starts_with(part)) return false;
    // Moves on only after a match, so an absent optional part leaves the position for the next
    // try.
    at += part.size();
    return true;
  };
  // A digit 0-7 as AnsiDigit writes it, as a PC colour; -1 otherwise.
  auto colour = [&]() {
    if (at >= text.size() || text[at] < '0' || text[at] > '7') return -1;
    return SwapColourOrder(text[at++] - '0');
  };
  // Bright comes before blink, as written above; "5;1;" fails at the '3' check.
  int fg = take("1;") ? 8 : 0;
  if (take("5;")) fg |= 16;
  if (!take("3")) return std::nullopt;
  const int fg_colour = colour();
  if (fg_colour < 0 || !take(";4")) return std::nullopt;
  const int bg = colour();
  if (bg < 0 || !take("m")) return std::nullopt;
  return ColourSequenceRead{MakeAttr(fg | fg_colour, bg), at};
}

std::string CursorSequence(int col, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace yakka
