// A titled one-line editor; leaves the screen as it found it.
#pragma once

#include <string>
#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// What InputBox returns for Escape (and, indistinguishably, for a typed
// "ESC").
inline constexpr std::string_view kEscapeText = "ESC";

// The result is trimmed of blanks, or "ESC".
std::string InputBox(ScreenServices& ui, int x, int y, std::string_view title,
                     std::string_view value, int width, int max_length, bool explode);

}  // namespace yakka::cfg
