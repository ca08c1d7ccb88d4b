#include "common/screen/cell_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace yakka {
namespace {

bool InScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// A column as a subscript into its row; callers have checked it.
size_t Column(int col) { return static_cast<size_t>(col - 1); }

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

// `n` cells from `to` set to `cell`, four at a time: the freed row of every
// scroll is one of these.
void FillCells(Cell* to, size_t n, Cell cell) {
  static_assert(sizeof(Cell) == 2);
  uint16_t one;
  std::memcpy(&one, &cell, sizeof one);
  const uint64_t four = uint64_t{one} * 0x0001000100010001ULL;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(static_cast<void*>(to + i), &four, sizeof four);
  for (; i < n; ++i) to[i] = cell;
}

// `n` characters from `from` into the cells from `to`, all in `attr`, four
// at a time where the cell's two bytes lie in the order of a little-endian
// word: every character the door echoes comes this way.
void PutCells(Cell* to, const char* from, size_t n, uint8_t attr) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t attrs = uint64_t{attr} * 0x0100010001000100ULL;
    for (; i + 4 <= n; i += 4) {
      uint32_t chars;
      std::memcpy(&chars, from + i, sizeof chars);
      // Each character byte moved into the low byte of its own 16 bits.
      uint64_t x = chars;
      x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
      x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
      x |= attrs;
      std::memcpy(static_cast<void*>(to + i), &x, sizeof x);
    }
  }
  for (; i < n; ++i) to[i] = Cell{static_cast<uint8_t>(from[i]), attr};
}

}  // namespace

CellBuffer::CellBuffer() {
  cells_.fill(Cell{});
  std::iota(row_slots_.begin(), row_slots_.end(), uint8_t{0});
}

Cell CellBuffer::at(int row, int col) const {
  if (!InScreen(row, col)) return Cell{};
  return row_start(row)[Column(col)];
}

void CellBuffer::set(int row, int col, Cell cell) {
  if (!InScreen(row, col)) return;
  row_start(row)[Column(col)] = cell;
  changed(row, row);
}

void CellBuffer::put_text(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  // Widened so a huge text or column never overflows; what is left of
  // column 1 or right of column 80 is cut off.
  const long long first = std::max<long long>(col, 1);
  const long long last = std::min<long long>(static_cast<long long>(col) + static_cast<long long>(text.size()) - 1,
                                             kScreenCols);
  if (first <= last) {
    PutCells(row_start(row) + (first - 1), text.data() + (first - col), static_cast<size_t>(last - first + 1), attr);
  }
  changed(row, row);
}

void CellBuffer::fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
  if (!ClipRect(top, left, bottom, right)) return;
  const size_t width = static_cast<size_t>(right - left + 1);
  for (int r = top; r <= bottom; ++r) FillCells(row_start(r) + Column(left), width, Cell{ch, attr});
  changed(top, bottom);
}

void CellBuffer::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  if (lines <= 0 || !ClipRect(top, left, bottom, right)) return;
  const int height = bottom - top + 1;
  if (lines > height) lines = height;
  if (left == 1 && right == kScreenCols) {
    // Whole rows: the rows that leave the top become the freed rows at the
    // bottom, and no cell is copied.
    const auto first = row_slots_.begin() + (top - 1);
    std::rotate(first, first + lines, row_slots_.begin() + bottom);
  } else {
    for (int r = top; r <= bottom - lines; ++r) {
      const Cell* from = row_start(r + lines);
      std::copy(from + Column(left), from + Column(right) + 1, row_start(r) + Column(left));
    }
  }
  const size_t width = static_cast<size_t>(right - left + 1);
  for (int r = bottom - lines + 1; r <= bottom; ++r) FillCells(row_start(r) + Column(left), width, Cell{' ', attr});
  changed(top, bottom);
}

void CellBuffer::changed(int top, int bottom) {
  ++generation_;
  std::fill(row_generations_.begin() + (top - 1), row_generations_.begin() + bottom, generation_);
}

void CellBuffer::set_cursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, kScreenRows);
  cursor_col_ = std::clamp(col, 1, kScreenCols);
}

void CellBuffer::copy_from(const CellBuffer& other) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* from = other.row_start(row);
    Cell* to = row_start(row);
    if (std::equal(from, from + kScreenCols, to)) continue;
    std::copy(from, from + kScreenCols, to);
    changed(row, row);
  }
  cursor_row_ = other.cursor_row_;
  cursor_col_ = other.cursor_col_;
  cursor_shape_ = other.cursor_shape_;
}

ScreenCopy CellBuffer::save() const {
  ScreenCopy copy;
  size_t i = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* cells = row_start(row);
    for (int col = 1; col <= kScreenCols; ++col) {
      copy[i++] = cells[Column(col)].ch;
      copy[i++] = cells[Column(col)].attr;
    }
  }
  return copy;
}

void CellBuffer::restore(const ScreenCopy& copy) {
  size_t i = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    Cell* cells = row_start(row);
    for (int col = 1; col <= kScreenCols; ++col, i += 2) cells[Column(col)] = Cell{copy[i], copy[i + 1]};
  }
  changed(1, kScreenRows);
}

std::string CellBuffer::row_text(int row) const {
  std::string text(kScreenCols, ' ');
  if (row < 1 || row > kScreenRows) return text;
  const Cell* cells = row_start(row);
  for (int c = 1; c <= kScreenCols; ++c) text[Column(c)] = static_cast<char>(cells[Column(c)].ch);
  return text;
}

}  // namespace yakka
