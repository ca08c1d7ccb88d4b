/*
 * Shows the entries in a framed window and lets the sysop move a highlight through them. Two
 * numbers hold the whole state: top, the first entry shown, and row, the highlighted line, both
 * from 1, so the chosen entry is top + row - 1. Keys may push either out of range; the start of
 * the next pass corrects them before drawing.
 */
#include "utility/list_box.h"

#include <algorithm>

#include "utility/box_chars.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr Colour kBox{15, 3}, kBoxMono{7, 0};
constexpr Colour kHighlight{15, 4}, kHighlightMono{0, 7};
constexpr size_t kMaxEntries = 256;

}  // namespace

int ListBox(ScreenServices& ui, int x, int y, int height, std::string_view entries_text,
            int frame_style, bool explode) {
  std::vector<std::string> entries = SplitBars(entries_text);
  if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
  int count = static_cast<int>(entries.size());
  // The longest entry sets the width. The box then slides left until its right border is on column
  // 80, and is narrowed only once x is 1: x 60 with 30 characters moves to 49, while 100
  // characters leave 78.
  int width = 1;
  for (const std::string& e : entries) width = std::max(width, static_cast<int>(e.size()));
  while (x >= 2 && x + width + 1 > 80) --x;
  while (width > 1 && x + width + 1 > 80) --width;
  // No more lines than entries, so draw finds an entry for each line; the bound needs at least one
  // entry.
  height = std::clamp(height, 1, count);

  ui.save_screen();
  Colour colour = ui.pick(kBox, kBoxMono);
  ui.framed_window(x, y, width, height, frame_style, explode, colour);
  int border_col = x + width + 1;
  // Read back after the frame is drawn, so that draw can put the border back where an arrow is no
  // longer due.
  char border_top = static_cast<char>(ui.char_at(y + 1, border_col));
  char border_bottom = static_cast<char>(ui.char_at(y + height, border_col));

  auto draw = [&](int top, int row) {
    for (int r = 1; r <= height; ++r) {
      std::string text = entries[static_cast<size_t>(top + r - 2)].substr(0, static_cast<size_t>(width));
      int before = static_cast<int>(RoundHalfEven((width - static_cast<int>(text.size())) / 2.0));
      std::string shown = std::string(static_cast<size_t>(before), ' ') + text;
      shown.resize(static_cast<size_t>(width), ' ');
      ui.write_at(shown, y + r, x + 1, r == row ? ui.pick(kHighlight, kHighlightMono) : colour);
    }
    // The arrows replace the right border where entries are hidden.
    bool above = top > 1;
    bool below = top + height - 1 < count;
    char first = above ? box::kArrowUp : border_top;
    char last = below ? box::kArrowDown : border_bottom;
    // Both arrows share one cell here, and the down arrow wins.
    if (height == 1) first = below ? box::kArrowDown : first;
    ui.write_at(std::string(1, first), y + 1, border_col, colour);
    if (height > 1) ui.write_at(std::string(1, last), y + height, border_col, colour);
  };

  int top = 1;
  int row = 1;
  int half = static_cast<int>(RoundHalfEven(height / 2.0));
  int result = 0;
  for (;;) {
    // Leaving the window by a line scrolls the list by one instead. With 20 entries and height 5,
    // top stops at 16, so Down on the last entry changes nothing.
    if (row < 1) {
      --top;
      row = 1;
    } else if (row > height) {
      ++top;
      row = height;
    }
    top = std::clamp(top, 1, count - height + 1);
    draw(top, row);
    Key key = ui.wait_key();
    if (IsChar(key, keys::kEnter) || IsChar(key, keys::kSpace)) {
      result = top + row - 1;
      break;
    }
    if (IsChar(key, keys::kEscape)) break;
    if (key.extended()) {
      switch (key.scan) {
        case scan::kUp: --row; break;
        case scan::kDown: ++row; break;
        case scan::kHome: row = 1; break;
        case scan::kEnd: row = height; break;
        case scan::kPgUp: top -= half; break;
        case scan::kPgDn: top += half; break;
        case scan::kCtrlHome: top = row = 1; break;
        case scan::kCtrlEnd:
          top = count - height + 1;
          row = height;
          break;
        default: ui.error_beep(); break;
      }
      continue;
    }
    // A letter moves the highlight to the next entry starting with it.
    char letter = UpperChar(static_cast<char>(key.ch));
    int current = top + row - 1;
    // Starts behind the highlight and wraps: from entry 4 of 5 it tries 5, 1, 2, 3. Without a
    // match the highlight stays.
    for (int step = 1; step < count; ++step) {
      int e = (current - 1 + step) % count + 1;
      std::string rest = TrimLeft(entries[static_cast<size_t>(e - 1)]);
      if (rest.empty() || UpperChar(rest[0]) != letter) continue;
      if (e < top) top = e;
      else if (e > top + height - 1) top = e - height + 1;
      row = e - top + 1;
      break;
    }
  }
  ui.restore_screen();
  return result;
}

}  // namespace yakka::cfg
