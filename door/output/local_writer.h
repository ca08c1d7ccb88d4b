// The local half of every output: the caller's byte stream mirrored on the
// sysop's screen. Text and the door's own colour sequences go onto the cells
// directly; other ANSI (a display file's, a caller's) goes through the
// console's interpreter. Clearing and line ends stay within the text area,
// rows 1 to 24; row 25 belongs to the status bar and is never scrolled or
// cleared here.
#pragma once

#include <string_view>

#include "common/console/console.h"

namespace yakka {

inline constexpr int kTextAreaRows = 24;

// Writes `text` on the local screen only. Form feeds and ESC[2J clear the
// text area; a carriage return (with the line feeds right after it) ends the
// line, scrolling rows 1 to 24 when it ends on row 24; code 255 shows as a
// blank. No cursor move, line feed or clear in the text reaches row 25, and
// a sequence left open ends with the line.
void LocalWrite(Console& console, std::string_view text);

// Blanks rows 1 to 24 in the current local colour and homes the cursor.
void ClearTextArea(Console& console);

}  // namespace yakka
