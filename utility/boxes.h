// The four boxes every question and notice of the utility goes through.
// Texts use "|" to separate lines, buttons and entries. InputBox, ChoiceBox
// and ListBox leave the screen as they found it; MessageWindow only draws.
#pragma once

#include <string>
#include <string_view>

#include "utility/screen_services.h"

namespace yakka::cfg {

// What InputBox returns for Escape (and, indistinguishably, for a typed
// "ESC").
inline constexpr std::string_view kEscapeText = "ESC";

// A titled one-line editor. The result is trimmed of blanks, or "ESC".
std::string InputBox(ScreenServices& ui, int x, int y, std::string_view title,
                     std::string_view value, int width, int max_length, bool explode);

// A message with a row of buttons; the chosen button (1 for the first), or
// 0 for Escape.
int ChoiceBox(ScreenServices& ui, int x, int y, std::string_view message, int highlighted,
              std::string_view buttons, bool explode);

// A scrolling pick list; the chosen entry (1 for the first), or 0 for Escape.
int ListBox(ScreenServices& ui, int x, int y, int height, std::string_view entries,
            int frame_style, bool explode);

enum class MessageStyle { kTitle, kNotice };
// A centred notice; the caller saves and restores the screen around it.
void MessageWindow(ScreenServices& ui, std::string_view text, MessageStyle style);

}  // namespace yakka::cfg
