// The Colors menu's grid of the 16 foregrounds by 8 backgrounds.
#pragma once

#include <string>
#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// Starts on the cell of `current` ("fg,bg" or "fg"). Returns "fg,bg" for
// Enter, or an empty text when nothing was chosen.
std::string ColourPicker(ScreenServices& ui, std::string_view current);

}  // namespace yakka::cfg
