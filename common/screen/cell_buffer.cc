/*
 * Keeps the screen as one flat array, row after row, and turns positions counted from 1 into
 * subscripts. Drawing calls clip or refuse what lies outside, write the cells and then report
 * their rows to changed(), which raises the generation and stamps those rows with it. A renderer
 * can compare these numbers with the one it last showed. Cursor moves and shape changes do not
 * touch the generation.
 */
#include "common/screen/cell_buffer.h"

#include <algorithm>

namespace yakka {
namespace {

bool InScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// Row 2, column 1 is 80 and row 25, column 80 is 1999, the last cell.
int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }
// The same cell as a subscript; callers have checked the row and column.
size_t Slot(int row, int col) { return static_cast<size_t>(Index(row, col)); }

// Cuts a rectangle down to the screen; false when nothing of it is left.
bool ClipRect(int& top, int& left, int& bottom, int& right) {
  // The arguments are changed in place, so callers go on with the clipped edges: rows -3 to 2
  // become 1 to 2. A reversed rectangle, or one wholly outside, ends with an edge past its
  // opposite.
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kScreenRows);
  right = std::min(right, kScreenCols);
  return top <= bottom && left <= right;
}

}  // namespace

// Does not go through changed(), so a new buffer starts at generation 0 with its rows at 0 too.
CellBuffer::CellBuffer() { cells_.fill(Cell{}); }

Cell CellBuffer::at(int row, int col) const {
  if (!InScreen(row, col)) return Cell{};
  return cells_[Slot(row, col)];
}

void CellBuffer::set(int row, int col, Cell cell) {
  if (!InScreen(row, col)) return;
  cells_[Slot(row, col)] = cell;
  // Writing the same cell again counts as a change as well; the contents are not compared.
  changed(row, row);
}

void CellBuffer::put_text(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    // Widen before adding so a huge text never overflows the column.
    long long c = static_cast<long long>(col) + static_cast<long long>(i);
    if (c > kScreenCols) break;
    // Text may start left of the screen: from column -1, "abcde" loses a and b, and c lands in
    // column 1.
    if (c < 1) continue;
    cells_[Slot(row, static_cast<int>(c))] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
  changed(row, row);
}

void CellBuffer::fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
  if (!ClipRect(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[Slot(r, c)] = Cell{ch, attr};
  changed(top, bottom);
}

void CellBuffer::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  if (lines <= 0 || !ClipRect(top, left, bottom, right)) return;
  int height = bottom - top + 1;
  // Without this cut, 1000 lines on the full screen would start the blanking loop at row -974.
  if (lines > height) lines = height;
  // Row by row, each a block copy: scrolling is the hot path of every
  // line the door echoes.
  for (int r = top; r <= bottom - lines; ++r) {
    // Rows are taken from the top down, so each one is read before a later copy overwrites it.
    auto from = cells_.begin() + Index(r + lines, left);
    std::copy(from, from + (right - left + 1), cells_.begin() + Index(r, left));
  }
  for (int r = bottom - lines + 1; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) cells_[Slot(r, c)] = Cell{' ', attr};
  changed(top, bottom);
}

void CellBuffer::changed(int top, int bottom) {
  // Raised once per call and before the stamping, so that all rows of one change share a number
  // above any handed out earlier. The rows index the array unchecked and must already be clipped.
  ++generation_;
  for (int r = top; r <= bottom; ++r) row_generations_[static_cast<size_t>(r - 1)] = generation_;
}

void CellBuffer::set_cursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, kScreenRows);
  cursor_col_ = std::clamp(col, 1, kScreenCols);
}

void CellBuffer::copy_from(const CellBuffer& other) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto from = other.cells_.begin() + (row - 1) * kScreenCols;
    const auto to = cells_.begin() + (row - 1) * kScreenCols;
    if (std::equal(from, from + kScreenCols, to)) continue;
    std::copy(from, from + kScreenCols, to);
    changed(row, row);
  }
  // Taken over without a new generation: a renderer that skips unchanged frames has to look at the
  // cursor itself.
  cursor_row_ = other.cursor_row_;
  cursor_col_ = other.cursor_col_;
  cursor_shape_ = other.cursor_shape_;
}

ScreenCopy CellBuffer::save() const {
  ScreenCopy copy;
  for (size_t i = 0; i < cells_.size(); ++i) {
    copy[2 * i] = cells_[i].ch;
    copy[2 * i + 1] = cells_[i].attr;
  }
  return copy;
}

void CellBuffer::restore(const ScreenCopy& copy) {
  // Marks all 25 rows as changed, even those that were already equal, and leaves the cursor where
  // it was.
  for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = Cell{copy[2 * i], copy[2 * i + 1]};
  changed(1, kScreenRows);
}

std::string CellBuffer::row_text(int row) const {
  std::string text(kScreenCols, ' ');
  if (row < 1 || row > kScreenRows) return text;
  for (int c = 1; c <= kScreenCols; ++c) text[static_cast<size_t>(c - 1)] = static_cast<char>(cells_[Slot(row, c)].ch);
  return text;
}

}  // namespace yakka
