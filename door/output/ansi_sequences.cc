/*
 * Builds escape sequences as strings, turning PC colour numbers into ANSI digits on the way.
 */
#include "door/output/ansi_sequences.h"

#include "common/screen/colour_order.h"

namespace yakka {

namespace {

char AnsiDigit(int pc_colour) { return static_cast<char>('0' + SwapColourOrder(pc_colour)); }

}  // namespace

std::string ColourSequence(bool ansi, int fg, int bg) {
  if (!ansi) return {};
  std::string seq = "\x1b[0;";
  // Foreground 30 is 16 + 8 + 6, so it adds both 1 and 5 before its colour 33.
  if (fg & 8) seq += "1;";
  if (fg & 16) seq += "5;";
  seq += '3';
  seq += AnsiDigit(fg);
  seq += ";4";
  seq += AnsiDigit(bg);
  seq += 'm';
  return seq;
}

std::string CursorSequence(int col, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace yakka
