/*
 * Copies cells, cursor position and cursor shape onto a vector and puts them back last in, first
 * out.
 */
#include "common/screen/screen_stack.h"

namespace yakka {

bool ScreenStack::push(const CellBuffer& screen) {
  if (depth() >= kSlots) return false;
  saved_.push_back({screen.save(), screen.cursor_row(), screen.cursor_col(), screen.cursor_shape()});
  return true;
}

bool ScreenStack::pop(CellBuffer& screen) {
  if (saved_.empty()) return false;
  const Saved& s = saved_.back();
  screen.restore(s.cells);
  screen.set_cursor(s.row, s.col);
  screen.set_cursor_shape(s.shape);
  // Last, because s refers to this entry.
  saved_.pop_back();
  return true;
}

}  // namespace yakka
