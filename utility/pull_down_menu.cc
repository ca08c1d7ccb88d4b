/*
 * Runs a menu bar as one loop with two states: on the bar it waits for a key itself, and with a
 * drop-down open it hands control to DropDownMenu and acts on the result. Both states only change
 * `menu` or `open`; the top of the next pass wraps the number and repaints the titles. A chosen
 * item or Escape on the bar ends the loop, while Escape in a drop-down only closes it.
 */
#include "utility/pull_down_menu.h"

#include "utility/box_chars.h"
#include "utility/drop_down_menu.h"
#include "utility/menu_tree.h"
#include "utility/text_util.h"

namespace yakka::cfg {
namespace {

constexpr Colour kBar{15, 11}, kBarMono{7, 0};
constexpr Colour kHotkey{14, 11}, kHotkeyMono{15, 0};
constexpr Colour kHighlight{15, 4}, kHighlightMono{0, 7};

void DrawTitle(ScreenServices& ui, const MenuTitle& title, bool highlighted) {
  if (highlighted) {
    ui.write_at(title.text, 2, title.column, ui.pick(kHighlight, kHighlightMono));
    return;
  }
  ui.write_at(title.text, 2, title.column, ui.pick(kBar, kBarMono));
  // hotkey_pos is a zero-based offset into the text and is negative when there is no letter to
  // mark.
  if (title.hotkey_pos >= 0)
    ui.write_at(title.text.substr(static_cast<size_t>(title.hotkey_pos), 1), 2,
                title.column + title.hotkey_pos, ui.pick(kHotkey, kHotkeyMono));
}

void DrawBottomLine(ScreenServices& ui) {
  std::string line(1, box::kBottomLeft);
  line.append(78, box::kHorizontal);
  line += box::kBottomRight;
  ui.write_at(line, 3, 1, ui.pick(kBar, kBarMono));
}

// The title whose hotkey is `letter`, first after `current`, then from the
// first up to and including `current`; 0 when none.
int FindTitle(const std::vector<MenuTitle>& titles, char letter, int current) {
  int count = static_cast<int>(titles.size());
  for (int step = 1; step <= count; ++step) {
    // With three titles and current 2, the steps visit 3, 1, 2, so a repeated letter cycles
    // through the titles that share it.
    int i = (current - 1 + step) % count + 1;
    if (titles[static_cast<size_t>(i - 1)].hotkey == letter && letter != 0) return i;
  }
  return 0;
}

}  // namespace

int PullDownMenu(ScreenServices& ui, std::string_view menu_text, int& menu, int& item) {
  std::vector<MenuTitle> titles = ParseMenuTree(menu_text);
  int count = static_cast<int>(titles.size());
  ui.save_screen();
  ui.framed_window(1, 1, 78, 1, 1, true, ui.pick(kBar, kBarMono));
  for (const MenuTitle& title : titles) DrawTitle(ui, title, false);
  if (count == 0) {
    ui.restore_screen();
    // Both are cleared as for Escape; the loop below needs at least one title to index.
    menu = item = 0;
    return 0;
  }

  bool open = item > 0;
  // The title now shown highlighted, 0 before the first; it tells which one to paint back to
  // normal.
  int drawn = 0;
  for (;;) {
    ui.discard_keys();
    // Left from title 1 arrives here as 0 and becomes the last title.
    if (menu < 1) menu = count;
    else if (menu > count) menu = 1;
    if (menu != drawn) {
      if (drawn != 0) DrawTitle(ui, titles[static_cast<size_t>(drawn - 1)], false);
      DrawTitle(ui, titles[static_cast<size_t>(menu - 1)], true);
      drawn = menu;
    }
    const MenuTitle& title = titles[static_cast<size_t>(menu - 1)];

    if (open) {
      int result = DropDownMenu(ui, title.column, 3, "", title.items, true, item);
      DrawBottomLine(ui);
      if (result == kMenuEscape) {
        open = false;
      } else if (result == kMenuLeft) {
        // `open` stays true, so the neighbouring title drops down at once.
        --menu;
      } else if (result == kMenuRight) {
        ++menu;
      } else {
        item = result;
        break;
      }
      continue;
    }

    Key key = ui.wait_key();
    if (IsChar(key, keys::kEnter) || IsScan(key, scan::kDown)) {
      open = true;
    } else if (IsChar(key, keys::kEscape)) {
      menu = 0;
      item = 0;
      break;
    } else if (key.extended()) {
      switch (key.scan) {
        case scan::kHome: menu = 1; break;
        case scan::kEnd: menu = count; break;
        case scan::kLeft: --menu; break;
        case scan::kRight: ++menu; break;
        default: ui.error_beep(); break;
      }
    } else if (int found = FindTitle(titles, UpperChar(static_cast<char>(key.ch)), menu)) {
      menu = found;
    } else {
      ui.error_beep();
    }
  }
  ui.restore_screen();
  // Item 3 of title 2 gives 770.
  return item * 256 + menu;
}

}  // namespace yakka::cfg
