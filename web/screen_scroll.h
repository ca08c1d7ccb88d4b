// Finds where the door scrolled part of its screen up between two
// pictures of it. The door sends whole screens and changed cells, never a
// scroll, so this is how the lines that left the top of a chat window can
// still reach the browser's scrollback.
#pragma once

#include <optional>

#include "common/screen/cell_buffer.h"

namespace yakka {

struct ScreenScroll {
  int top = 0;    // the first row (1-25) of the part that moved up
  int lines = 0;  // how far: rows top .. top + lines - 1 of the earlier picture left it
};

// The scroll that explains most of the rows that changed from `before` to
// `after`; nullopt when fewer than two rows with text moved (a screen
// drawn anew, a window opened, typing on one line).
std::optional<ScreenScroll> FindScroll(const CellBuffer& before, const CellBuffer& after);

}  // namespace yakka
