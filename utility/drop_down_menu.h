// One drop-down list of the menu bar, or on its own; leaves the screen as it
// found it.
#pragma once

#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// Results of DropDownMenu besides an item number.
constexpr int kMenuEscape = 0;
constexpr int kMenuLeft = -1;
constexpr int kMenuRight = -2;

// Runs one drop-down list with its left border at column x and its top line
// at row y. Returns the chosen item (1 or more), kMenuEscape, or, when
// attached to the bar, kMenuLeft / kMenuRight. `item` is the item to
// highlight first when above 0, and always holds the item highlighted.
int DropDownMenu(ScreenServices& ui, int x, int y, std::string_view title,
                 std::string_view items, bool attached, int& item);

}  // namespace yakka::cfg
