// The text of a menu tree for the pull-down menus, taken apart:
//   "/" starts a title (up to the next "|"), "^" marks the next character
//   as its hotkey; the rest up to the next "/" is the title's item list.
// An item list: "|" separates items, "^" marks a hotkey, and "-", "=" or
// "@" before any text makes the item a separator, double separator or
// inactive line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yakka::cfg {

struct MenuTitle {
  std::string text;    // shown, "^" removed, with its blanks
  int column = 0;      // on the bar
  int hotkey_pos = -1;  // in the text, from 0; -1 none
  char hotkey = 0;     // upper case
  std::string items;   // the item list, unchanged
};

enum class ItemKind { kPlain, kSeparator, kDoubleSeparator, kInactive };

struct MenuItem {
  std::string text;
  ItemKind kind = ItemKind::kPlain;
  int hotkey_pos = 0;  // in the text, from 1; 0 none
  char hotkey = 0;     // upper case

  bool selectable() const { return kind == ItemKind::kPlain; }
};

constexpr int kMaxMenuTitles = 16;
constexpr int kMaxMenuItems = 22;

// Titles with their bar columns: the first at column 3, each next one two
// columns after the previous title's end.
std::vector<MenuTitle> ParseMenuTree(std::string_view menu_text);
std::vector<MenuItem> ParseItemList(std::string_view items);

}  // namespace yakka::cfg
