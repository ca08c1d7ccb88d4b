// A centred notice, lines separated by "|". It only draws: the caller saves
// and restores the screen around it.
#pragma once

#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

enum class MessageStyle { kTitle, kNotice };
void MessageWindow(ScreenServices& ui, std::string_view text, MessageStyle style);

}  // namespace yakka::cfg
