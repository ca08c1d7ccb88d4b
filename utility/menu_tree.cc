/*
 * Splits the text of a menu tree into titles with their bar columns, and one title's item text
 * into single items. ParseMenuTree leaves the items as raw text, which a caller hands to
 * ParseItemList when it needs them. Neither reports malformed text; a "^" at the very end is
 * simply kept as a character.
 */
#include "utility/menu_tree.h"

#include "utility/text_util.h"

namespace yakka::cfg {

std::vector<MenuTitle> ParseMenuTree(std::string_view menu_text) {
  std::vector<MenuTitle> titles;
  size_t i = 0;
  while (i < menu_text.size()) {
    if (menu_text[i] != '/') {
      ++i;  // text before the first title belongs to no menu
      continue;
    }
    ++i;
    MenuTitle title;
    while (i < menu_text.size() && menu_text[i] != '|') {
      if (menu_text[i] == '^' && i + 1 < menu_text.size()) {
        // Taken before the character is added, so it counts from 0; ParseItemList reads the size
        // afterwards and counts from 1.
        title.hotkey_pos = static_cast<int>(title.text.size());
        title.hotkey = UpperChar(menu_text[i + 1]);
        ++i;
      }
      title.text += menu_text[i++];
    }
    if (i < menu_text.size()) ++i;  // the "|" that ends the title
    size_t end = menu_text.find('/', i);
    if (end == std::string_view::npos) end = menu_text.size();
    title.items = std::string(menu_text.substr(i, end - i));
    i = end;
    // Menus beyond the bar's sixteen are dropped.
    if (static_cast<int>(titles.size()) < kMaxMenuTitles) titles.push_back(std::move(title));
  }
  int column = 3;
  for (MenuTitle& title : titles) {
    title.column = column;
    // " F-Keys " has 8 characters, so the title after it starts at 3 + 8 + 2 = 13.
    column += static_cast<int>(title.text.size()) + 2;
  }
  return titles;
}

std::vector<MenuItem> ParseItemList(std::string_view items) {
  // Empty text still gives one plain, empty item.
  std::vector<MenuItem> list(1);
  for (size_t i = 0; i < items.size(); ++i) {
    char c = items[i];
    MenuItem& item = list.back();
    if (c == '|') {
      list.emplace_back();
    } else if (c == '^' && i + 1 < items.size()) {
      ++i;
      item.text += items[i];
      item.hotkey_pos = static_cast<int>(item.text.size());
      item.hotkey = UpperChar(items[i]);
    } else if (item.text.empty() && (c == '-' || c == '=' || c == '@')) {
      // The marker itself is dropped, but text after it is kept: "@ off" gives an inactive " off".
      item.kind = c == '-' ? ItemKind::kSeparator
                  : c == '=' ? ItemKind::kDoubleSeparator
                             : ItemKind::kInactive;
    } else {
      item.text += c;
    }
  }
  // A drop-down holds at most 22 items; the rest cannot be shown.
  if (static_cast<int>(list.size()) > kMaxMenuItems) list.resize(kMaxMenuItems);
  for (MenuItem& item : list) {
    if (!item.selectable()) {
      item.hotkey = 0;
      item.hotkey_pos = 0;
    }
  }
  return list;
}

}  // namespace yakka::cfg
