#include "web/screen_ansi.h"

#include "common/screen/colour_order.h"
#include "common/screen/cp437.h"
#include "common/screen/screen_diff.h"

namespace yakka {

namespace {

void AppendGlyph(std::string& out, uint8_t ch) {
  // Position 0 and the blank draw as a space; every other control position
  // is a glyph in code page 437, never a control for the terminal.
  char32_t cp = ch == 0 ? U' ' : Cp437ToUnicode(ch);
  if (cp < 0x20 || cp == 0x7F) cp = U' ';
  AppendUtf8(out, cp);
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void AppendCursor(std::string& out, const CellBuffer& cells) {
  AppendMove(out, cells.cursor_row(), cells.cursor_col());
  out += cells.cursor_shape() == CursorShape::kHidden ? "\x1b[?25l" : "\x1b[?25h";
}

bool CursorDiffers(const CellBuffer& a, const CellBuffer& b) {
  return a.cursor_row() != b.cursor_row() || a.cursor_col() != b.cursor_col() ||
         a.cursor_shape() != b.cursor_shape();
}

// Draws cells [first, last] of a row, changing attributes only where they
// change.
void AppendRun(std::string& out, const ScreenPicture& picture, int row, int first, int last,
               int& current_attr) {
  AppendMove(out, row, first);
  for (int col = first; col <= last; ++col) {
    Cell c = InBlinkPhase(picture.cells.at(row, col), picture.blink_off);
    if (c.attr != current_attr) {
      out += AttributeSequence(c.attr);
      current_attr = c.attr;
    }
    AppendGlyph(out, c.ch);
  }
}

}  // namespace

std::string AttributeSequence(uint8_t attr) {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  std::string seq = "\x1b[0;";
  seq += std::to_string(fg < 8 ? 30 + SwapColourOrder(fg) : 90 + SwapColourOrder(fg - 8));
  seq += ";";
  seq += std::to_string(40 + SwapColourOrder(bg));
  if (attr & 0x80) seq += ";5";
  seq += "m";
  return seq;
}

std::string PushRowsToScrollback(const ScreenPicture& picture, int first_row, int count) {
  std::string out;
  for (int row = first_row; row < first_row + count && row <= kScreenRows; ++row) {
    AppendMove(out, 1, 1);
    int current_attr = -1;
    for (int col = 1; col <= kScreenCols; ++col) {
      // Kept lines show blinking text as text: they no longer blink.
      const Cell c = picture.cells.at(row, col);
      if (c.attr != current_attr) {
        out += AttributeSequence(c.attr);
        current_attr = c.attr;
      }
      AppendGlyph(out, c.ch);
    }
    AppendMove(out, kScreenRows, 1);
    out += '\n';
  }
  return out;
}

bool HasBlinkingCells(const CellBuffer& cells) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (cells.at(row, col).attr & 0x80) return true;
    }
  }
  return false;
}

std::string DrawWholeScreen(const ScreenPicture& picture) {
  // Wrap off: the bottom-right cell must not scroll the screen.
  std::string out = "\x1b[0m\x1b[?7l\x1b[?25l";
  int current_attr = -1;
  for (int row = 1; row <= kScreenRows; ++row) {
    AppendRun(out, picture, row, 1, kScreenCols, current_attr);
  }
  AppendCursor(out, picture.cells);
  return out;
}

std::string DrawChanges(const ScreenPicture& shown, const ScreenPicture& now) {
  std::string out;
  int current_attr = -1;
  ScreenDiff diff(shown.cells, now.cells, {shown.blink_off, now.blink_off});
  std::optional<CellRun> run = diff.next();
  while (run) {
    // One span a row, from its first change to its last: a move each run
    // would cost more than the few unchanged cells between.
    const int row = run->row, first = run->first;
    int last = run->last;
    while ((run = diff.next()) && run->row == row) last = run->last;
    if (out.empty()) out = "\x1b[?25l";  // no cursor flicker while drawing
    AppendRun(out, now, row, first, last, current_attr);
  }
  if (out.empty() && !CursorDiffers(shown.cells, now.cells)) return out;
  AppendCursor(out, now.cells);
  return out;
}

}  // namespace yakka
