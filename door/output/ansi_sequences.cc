#include "door/output/ansi_sequences.h"

namespace yakka {

namespace {

// PC colour n -> ANSI digit: the PC orders blue before red, ANSI the reverse.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

std::string ColourSequence(bool ansi, int fg, int bg) {
  if (!ansi) return {};
  std::string seq = "\x1b[0;";
  if (fg & 8) seq += "1;";
  if (fg & 16) seq += "5;";
  seq += '3';
  seq += kAnsiDigit[fg & 7];
  seq += ";4";
  seq += kAnsiDigit[bg & 7];
  seq += 'm';
  return seq;
}

std::string CursorSequence(int col, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace yakka
