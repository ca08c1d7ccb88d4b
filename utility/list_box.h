// A scrolling pick list of entries separated by "|"; leaves the screen as it
// found it.
#pragma once

#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// The chosen entry (1 for the first), or 0 for Escape.
int ListBox(ScreenServices& ui, int x, int y, int height, std::string_view entries,
            int frame_style, bool explode);

}  // namespace yakka::cfg
