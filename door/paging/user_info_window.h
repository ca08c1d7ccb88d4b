// The sysop's view of who is paging: a framed window of the caller's data
// on the local screen, drawn when a page starts and on ALT-I in the chat.
// The caller never sees it.
#pragma once

#include <string>
#include <string_view>

#include "door/output/terminal.h"

namespace yakka {

// "mm-dd-yy" as "dd-Mon-yy": 03-05-91 gives 05-Mar-91.
std::string LastCallDate(std::string_view mm_dd_yy);

// Draws the window on rows 6 to 20 and leaves the cursor at column 1,
// row 22, where the yell's prompts follow.
void DrawUserInfoWindow(Terminal& terminal);

// The framed window on the rectangle, exploding at the PC's pace.
void DrawFramedWindowOnRect(Terminal& terminal, int fg, int bg, int left, int top, int right, int bottom);

}  // namespace yakka
