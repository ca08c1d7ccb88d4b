// Draws the door's 80 x 25 cell buffer for the browser's terminal: ANSI
// sequences with the CP437 glyphs as UTF-8 and the PC colours as the 16
// ANSI ones. The browser's terminal draws no blinking text itself, so
// blinking cells are drawn blank in the "off" half of each blink period.
#pragma once

#include <string>

#include "common/screen/cell_buffer.h"

namespace yakka {

struct ScreenPicture {
  CellBuffer cells;
  bool blink_off = false;  // blinking cells currently hidden
};

// The whole screen: resets the terminal's attributes, turns line wrap off
// and draws every cell, then places the cursor.
std::string DrawWholeScreen(const ScreenPicture& picture);
// Only the cells that differ from `shown` (what the browser has), then the
// cursor; empty when nothing changed.
std::string DrawChanges(const ScreenPicture& shown, const ScreenPicture& now);
// Puts `count` rows of `picture` from `first_row` on into the terminal's
// scrollback, each drawn on the top row and scrolled off it by a line feed
// on the bottom row. The screen is left shifted: draw it whole after.
std::string PushRowsToScrollback(const ScreenPicture& picture, int first_row, int count);
// True when some cell blinks, so the blink timer has work to do.
bool HasBlinkingCells(const CellBuffer& cells);

// The SGR sequence for a PC attribute byte.
std::string AttributeSequence(uint8_t attr);

}  // namespace yakka
