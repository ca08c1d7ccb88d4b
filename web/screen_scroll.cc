#include "web/screen_scroll.h"

#include <algorithm>

namespace yakka {

namespace {

// Rows that moved and hold text, fewer than this, prove no scroll: a row
// of blanks or a single line of text equals another by chance too often.
constexpr int kMinMovedRows = 2;

bool SameRow(const CellBuffer& a, int a_row, const CellBuffer& b, int b_row) {
  const Cell* x = a.row_cells(a_row);
  const Cell* y = b.row_cells(b_row);
  return std::equal(x, x + kScreenCols, y);
}

bool BlankRow(const CellBuffer& buffer, int row) {
  const Cell* cells = buffer.row_cells(row);
  return std::all_of(cells, cells + kScreenCols, [](const Cell& c) { return c.ch == ' ' || c.ch == 0; });
}

}  // namespace

std::optional<ScreenScroll> FindScroll(const CellBuffer& before, const CellBuffer& after) {
  std::optional<ScreenScroll> best;
  int best_moved = kMinMovedRows - 1;
  for (int lines = 1; lines < kScreenRows; ++lines) {
    int row = 1;
    while (row + lines <= kScreenRows) {
      if (!SameRow(after, row, before, row + lines)) {
        ++row;
        continue;
      }
      // A run of rows that all moved up by `lines`; only rows with text
      // that are not where they were already count for it.
      const int top = row;
      int moved = 0;
      for (; row + lines <= kScreenRows && SameRow(after, row, before, row + lines); ++row) {
        if (!BlankRow(after, row) && !SameRow(after, row, before, row)) ++moved;
      }
      // The smallest scroll wins a tie: it is the door's usual one line.
      if (moved > best_moved) {
        best_moved = moved;
        best = ScreenScroll{top, lines};
      }
    }
  }
  return best;
}

}  // namespace yakka
