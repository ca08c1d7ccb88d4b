// The menu bar with its drop-down menus; leaves the screen as it found it.
#pragma once

#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// Runs the menu bar of `menu_text`. `menu` is the title to highlight first; an
// `item` above 0 opens its drop-down at once at that item. Returns
// item * 256 + menu, or 0 when the sysop left the bar with Escape.
int PullDownMenu(ScreenServices& ui, std::string_view menu_text, int& menu, int& item);

}  // namespace yakka::cfg
