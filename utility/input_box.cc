/*
 * Edits one line of text in a framed box drawn over the saved screen. Each pass of the loop pulls
 * the cursor back onto the field, draws the visible part, waits for a key and then changes the
 * value or the cursor. A key may therefore leave the cursor off the field: normalise repairs that
 * before the next draw or index. The value stays padded to max_length while it is edited, and
 * Enter trims it.
 */
#include "utility/input_box.h"

#include <algorithm>
#include <cmath>

#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr Colour kBox{15, 5}, kBoxMono{7, 0};
// The outer box's frame: double horizontal, single vertical lines.
constexpr int kOuterStyle = 16;

// The field being edited: a value of exactly max_length characters, seen
// through a window of `width` columns starting at `scroll`.
struct Field {
  std::string value;
  int width;
  int max_length;
  int scroll = 1;  // first character shown, from 1
  int cursor = 1;  // column within the field, from 1
  bool insert = true;

  int position() const { return scroll + cursor - 1; }
  // In range once normalise has run: position() is then 1 to max_length, so this is 0 to
  // max_length - 1.
  size_t index() const { return static_cast<size_t>(position() - 1); }

  // Cursor just behind the last non-blank character, kept on the field.
  void to_end() {
    int length = static_cast<int>(TrimRight(value).size());
    // The window starts at a multiple of width: 70 characters in a width of 60 with max_length 128
    // give scroll 60, target 71 and cursor 12. With 7 characters, width 4 and max_length 20, the
    // cursor comes out as 5, and normalise turns that into scroll 5, cursor 4.
    scroll = std::max(1, length / width * width);
    int target = std::min(length + 1, max_length);
    clamp_scroll();
    if (target < scroll) scroll = target;
    // One column past the field scrolls on the next pass, as typing does.
    cursor = std::max(1, target - scroll + 1);
  }

  void clamp_scroll() { scroll = std::max(1, std::min(scroll, max_length - width + 1)); }

  // Brings the cursor back onto the field by scrolling.
  void normalise() {
    // Scrolls one column however far the cursor overshot, so a tab past the edge moves the window
    // by one too.
    if (cursor < 1) {
      cursor = 1;
      --scroll;
    } else if (cursor > width) {
      cursor = width;
      ++scroll;
    }
    clamp_scroll();
    // A field wider than the value never puts the cursor past the value.
    cursor = std::min(cursor, max_length - scroll + 1);
  }

  void erase_at(size_t i) {
    value.erase(i, 1);
    value += ' ';
  }
};

}  // namespace

std::string InputBox(ScreenServices& ui, int x, int y, std::string_view title,
                     std::string_view value, int width, int max_length, bool explode) {
  width = std::max(width, 1);
  max_length = std::max(max_length, 1);
  ui.save_screen();
  Colour colour = ui.pick(kBox, kBoxMono);
  int title_length = static_cast<int>(title.size());
  // A title wider than the field's frame sets the outer width, and the field moves in by half the
  // difference: a 30-character title over 4 columns shifts x by 13.
  if (title_length > width + 2) {
    ui.framed_window(x, y, title_length, 4, kOuterStyle, explode && ui.colour_display(), colour);
    ui.write_at(title, y + 1, x + 1, colour);
    x += static_cast<int>(RoundHalfEven((title_length - width) / 2.0));
  } else {
    ui.framed_window(x, y, width + 2, 4, kOuterStyle, explode, colour);
    ui.write_at(title, y + 1, x + (width - title_length + 2) / 2 + 1, colour);
    x += 1;
  }
  y += 3;
  ui.framed_window(x, y - 1, width, 1, 1, false, colour);

  Field field{Trim(value), width, max_length};
  if (static_cast<int>(field.value.size()) > max_length) field.value.resize(static_cast<size_t>(max_length));
  field.value.resize(static_cast<size_t>(max_length), ' ');
  field.to_end();

  CellBuffer& screen = ui.screen();
  std::string result;
  for (;;) {
    field.normalise();
    std::string shown = field.value.substr(static_cast<size_t>(field.scroll - 1),
                                           static_cast<size_t>(width));
    shown.resize(static_cast<size_t>(width), ' ');
    ui.write_at(shown, y, x + 1, colour);
    screen.set_cursor(y, x + field.cursor);
    screen.set_cursor_shape(field.insert ? CursorShape::kNormal : CursorShape::kBlock);
    Key key = ui.wait_key();
    screen.set_cursor_shape(CursorShape::kHidden);

    if (!key.extended()) {
      uint8_t c = key.ch;
      if (c == keys::kEnter) {
        result = Trim(field.value);
        break;
      }
      if (c == keys::kEscape) {
        result = std::string(kEscapeText);
        break;
      }
      if (c == keys::kBackspace || c == 127) {
        if (field.position() > 1) {
          field.erase_at(field.index() - 1);
          --field.cursor;
        }
      } else if (c == keys::kTab) {
        // Stops at columns 5, 10, 15 of the window: 1 goes to 5, and 5 to 10.
        field.cursor = (field.cursor / 5 + 1) * 5;
      } else if (c >= 32 || c == 6 || c == 11) {
        if (field.insert) {
          field.value.insert(field.index(), 1, static_cast<char>(c));
          // Dropping the last character keeps the length fixed: x typed at the second place of a
          // full abcd gives axbc.
          field.value.pop_back();
        } else {
          field.value[field.index()] = static_cast<char>(c);
        }
        ++field.cursor;
      } else {
        ui.error_beep();
      }
      continue;
    }
    switch (key.scan) {
      case scan::kShiftTab: field.cursor = (field.cursor - 1) / 5 * 5; break;
      case scan::kHome: field.scroll = field.cursor = 1; break;
      case scan::kEnd: field.to_end(); break;
      case scan::kLeft: --field.cursor; break;
      case scan::kRight: ++field.cursor; break;
      case scan::kInsert: field.insert = !field.insert; break;
      case scan::kDelete: field.erase_at(field.index()); break;
      case scan::kCtrlEnd:
        std::fill(field.value.begin() + static_cast<std::ptrdiff_t>(field.index()), field.value.end(), ' ');
        break;
      case scan::kCtrlHome:
        // The text from the cursor on moves to the front: abcdef with the cursor on d becomes def.
        field.value.erase(0, field.index());
        field.value.resize(static_cast<size_t>(max_length), ' ');
        field.scroll = field.cursor = 1;
        break;
      default: ui.error_beep(); break;
    }
  }
  ui.restore_screen();
  return result;
}

}  // namespace yakka::cfg
