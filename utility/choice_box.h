// A message with a row of buttons, "|" between them; leaves the screen as it
// found it.
#pragma once

#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// The chosen button (1 for the first), or 0 for Escape.
int ChoiceBox(ScreenServices& ui, int x, int y, std::string_view message, int highlighted,
              std::string_view buttons, bool explode);

}  // namespace yakka::cfg
