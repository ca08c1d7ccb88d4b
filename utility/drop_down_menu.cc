/*
 * Draws a boxed list over the saved screen and runs a key loop until an item is chosen or the list
 * is left. The list text is parsed into items and the box is sized and shifted to fit. Each pass
 * of the loop first settles which item is highlighted, then waits for one key. Items count from 1,
 * which leaves 0 and negative results free for leaving without a choice.
 */
#include "utility/drop_down_menu.h"

#include <algorithm>

#include "utility/box_chars.h"
#include "utility/menu_tree.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

// Each pair gives the colour look, then the monochrome one. In monochrome the highlight swaps the
// two numbers of the box colour, so it still stands out.
constexpr Colour kBox{15, 3}, kBoxMono{7, 0};
constexpr Colour kTitle{14, 11}, kTitleMono{7, 0};
constexpr Colour kHotkey{14, 3}, kHotkeyMono{15, 0};
constexpr Colour kInactive{0, 3}, kInactiveMono{7, 0};
constexpr Colour kHighlight{15, 4}, kHighlightMono{0, 7};
constexpr size_t kMaxItemText = 78;

// width counts the cells between the borders, so the right border is at column x + width + 1; item
// i sits on row y + i.
struct DropDown {
  ScreenServices& ui;
  std::vector<MenuItem> items;
  int x;
  int y;
  int width;

  int count() const { return static_cast<int>(items.size()); }
  const MenuItem& at(int i) const { return items[static_cast<size_t>(i - 1)]; }
  bool selectable(int i) const { return i >= 1 && i <= count() && at(i).selectable(); }

  std::string padded(const MenuItem& item) const {
    std::string text = item.text.substr(0, kMaxItemText);
    text.resize(static_cast<size_t>(width), ' ');
    return text;
  }

  void draw_line(int row, char left, char fill, char right, Colour colour) {
    std::string line(1, left);
    line.append(static_cast<size_t>(width), fill);
    line += right;
    ui.write_at(line, row, x, colour);
  }

  void draw_item(int i, bool highlighted) {
    const MenuItem& item = at(i);
    int row = y + i;
    Colour box = ui.pick(kBox, kBoxMono);
    switch (item.kind) {
      case ItemKind::kSeparator:
        draw_line(row, box::kTeeRight, box::kHorizontal, box::kTeeLeft, box);
        return;
      case ItemKind::kDoubleSeparator:
        draw_line(row, box::kDoubleTeeRight, box::kDoubleHorizontal, box::kDoubleTeeLeft, box);
        return;
      case ItemKind::kInactive:
        draw_line(row, box::kVertical, ' ', box::kVertical, box);
        ui.write_at(item.text.substr(0, static_cast<size_t>(width)), row, x + 1,
                    ui.pick(kInactive, kInactiveMono));
        return;
      case ItemKind::kPlain:
        break;
    }
    // Writes between the borders only, so the row must have been drawn in its plain form before.
    if (highlighted) {
      ui.write_at(padded(item), row, x + 1, ui.pick(kHighlight, kHighlightMono));
      return;
    }
    ui.write_at(std::string(1, box::kVertical) + padded(item) + box::kVertical, row, x, box);
    // Positions count from 1 and the text starts at x + 1: with x = 10, hotkey_pos 3 is column 13.
    if (item.hotkey_pos > 0 && item.hotkey_pos <= width)
      ui.write_at(item.text.substr(static_cast<size_t>(item.hotkey_pos - 1), 1), row,
                  x + item.hotkey_pos, ui.pick(kHotkey, kHotkeyMono));
  }

  void draw(std::string_view title, bool attached) {
    Colour box = ui.pick(kBox, kBoxMono);
    if (attached) {
      draw_line(y, box::kTeeDown, box::kHorizontal, box::kTeeDown, box);
    } else {
      draw_line(y, box::kTopLeft, box::kHorizontal, box::kTopRight, box);
      if (!title.empty()) {
        std::string shown = " " + std::string(title) + " ";
        int len = static_cast<int>(shown.size());
        ui.write_at(shown, y, x + (width - len) / 2 + 1, ui.pick(kTitle, kTitleMono));
      }
    }
    for (int i = 1; i <= count(); ++i) draw_item(i, false);
    draw_line(y + count() + 1, box::kBottomLeft, box::kHorizontal, box::kBottomRight, box);
  }

  // The item whose hotkey is `letter`: first after `current`, then from the
  // top up to and including `current`; 0 when none has it.
  int find_hotkey(char letter, int current) const {
    for (int step = 1; step <= count(); ++step) {
      // With five items and the highlight on 4 this visits 5, 1, 2, 3, 4.
      int i = (current - 1 + step) % count() + 1;
      if (at(i).selectable() && at(i).hotkey != 0 && at(i).hotkey == letter) return i;
    }
    return 0;
  }
};

}  // namespace

int DropDownMenu(ScreenServices& ui, int x, int y, std::string_view title,
                 std::string_view items, bool attached, int& item) {
  // The width starts as the title with a blank on each side and grows to the longest item. The box
  // then slides left until its right border is within column 79 or x is 1: x = 60 with width 25
  // ends at x = 53.
  DropDown menu{ui, ParseItemList(items), x, y, static_cast<int>(title.size()) + 2};
  for (const MenuItem& it : menu.items)
    menu.width = std::max(menu.width, static_cast<int>(std::min(it.text.size(), kMaxItemText)));
  while (menu.x >= 2 && menu.x + menu.width + 1 > 79) --menu.x;

  int first = 0, last = 0;
  for (int i = 1; i <= menu.count(); ++i) {
    if (!menu.selectable(i)) continue;
    if (first == 0) first = i;
    last = i;
  }

  ui.save_screen();
  menu.draw(title, attached);
  // Without this branch the skipping loop below would find no selectable item and would not end.
  if (first == 0) {
    // Nothing to choose: the list can only be looked at and left.
    for (;;) {
      Key key = ui.wait_key();
      if (IsChar(key, keys::kEscape)) break;
      ui.error_beep();
    }
    ui.restore_screen();
    return kMenuEscape;
  }

  int current = item > 0 ? item : first;
  int previous = 0;
  int drawn = 0;
  int result = kMenuEscape;
  for (;;) {
    ui.discard_keys();
    // Taken before wrapping, so that skipping goes on the way the user moved: Up from 4 onto a
    // separator at 3 continues to 2. Both first and last are selectable, so the skipping ends.
    int direction = current >= previous ? 1 : -1;
    auto wrap = [&] {
      if (current < first) current = last;
      else if (current > last) current = first;
    };
    wrap();
    while (!menu.selectable(current)) {
      current += direction;
      wrap();
    }
    if (current != drawn) {
      if (drawn != 0) menu.draw_item(drawn, false);
      menu.draw_item(current, true);
      drawn = current;
    }
    item = current;
    previous = current;

    Key key = ui.wait_key();
    if (IsChar(key, keys::kEnter)) {
      result = current;
      break;
    }
    if (IsChar(key, keys::kEscape)) break;
    if (key.extended()) {
      // Here continue goes back to the key loop, whereas break leaves only this switch and reaches
      // the break after it, which ends the menu with the Left or Right result.
      switch (key.scan) {
        case scan::kHome: current = first; continue;
        case scan::kEnd: current = last; continue;
        case scan::kUp: --current; continue;
        case scan::kDown: ++current; continue;
        case scan::kLeft:
        case scan::kRight:
          if (attached) {
            result = key.scan == scan::kLeft ? kMenuLeft : kMenuRight;
            break;
          }
          ui.error_beep();
          continue;
        default: ui.error_beep(); continue;
      }
      break;
    }
    int found = menu.find_hotkey(UpperChar(static_cast<char>(key.ch)), current);
    if (found == 0) {
      ui.error_beep();
      continue;
    }
    item = found;
    result = found;
    break;
  }
  ui.restore_screen();
  return result;
}

}  // namespace yakka::cfg
