// What changed on the screen since a renderer last drew it. The local
// curses screen, the console protocol's updates and the browser's ANSI all
// take their changes from here, and only encode the runs it yields.
#pragma once

#include <optional>

#include "common/screen/cell_buffer.h"

namespace yakka {

// Columns first to last (inclusive) of one row, 1-based.
struct CellRun {
  int row = 0;
  int first = 0;
  int last = 0;
  bool operator==(const CellRun&) const = default;
};

// A cell as it shows in a blink phase: a hidden blinking cell is a blank in
// its own colours.
inline Cell InBlinkPhase(Cell cell, bool blink_off) {
  if (blink_off && (cell.attr & 0x80)) cell.ch = ' ';
  return cell;
}

// The blink phase each side is drawn in; renderers that let the terminal
// blink leave both on.
struct BlinkPhases {
  bool shown_off = false;
  bool now_off = false;
};

// Walks the runs of cells of `now` that differ from `shown`, row by row and
// left to right, each as long as the cells keep differing. `shown` is an
// earlier copy of `now` (a copy assignment keeps the row generations; a
// fresh buffer counts as having shown nothing changed): only the rows `now`
// changed since are read, unless the blink phases differ, which may change
// any row.
class ScreenDiff {
 public:
  ScreenDiff(const CellBuffer& shown, const CellBuffer& now, BlinkPhases phases = {});
  // The next run; nullopt once the screen is done.
  std::optional<CellRun> next();

 private:
  bool differs(const Cell* shown, const Cell* now, int col) const;
  bool row_may_differ(int row) const;

  const CellBuffer& shown_;
  const CellBuffer& now_;
  BlinkPhases phases_;
  int row_ = 1;
  int col_ = 1;
};

}  // namespace yakka
