/*
 * Keeps cells and cursor position together so a restore brings back both; the console's current
 * drawing colour is not part of the copy.
 */
#include "door/output/screen_save.h"

namespace yakka {

SavedScreen SaveScreen(const CellBuffer& screen) {
  return SavedScreen{screen.save(), screen.cursor_row(), screen.cursor_col()};
}

void RestoreScreen(CellBuffer& screen, const SavedScreen& saved) {
  screen.restore(saved.cells);
  screen.set_cursor(saved.row, saved.col);
}

}  // namespace yakka
