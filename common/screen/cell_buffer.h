// The 80 x 25 text screen as the PC's video memory holds it: one character
// byte (code page 437) and one attribute byte per cell. Every program draws
// into a CellBuffer; a console then shows it on the sysop's terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace yakka {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;
// Size of a screen copy: character and attribute of each cell, row by row.
constexpr int kScreenCopyBytes = 2 * kScreenCells;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// A PC colour byte: background in bits 4-6, foreground in bits 0-3, and
// bit 7 (blink) when the foreground asks for it with bit 4 (values 16-31).
inline uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15) | ((fg & 16) ? 0x80 : 0));
}

using ScreenCopy = std::array<uint8_t, kScreenCopyBytes>;

// Cursor shapes the utility uses for insert and overwrite.
enum class CursorShape { kHidden, kNormal, kBlock };

class CellBuffer {
 public:
  CellBuffer();

  // Rows and columns count from 1, as everywhere in the programs.
  // Out-of-range positions read as a blank cell and are never written.
  Cell at(int row, int col) const;
  void set(int row, int col, Cell cell);

  // Writes text from (row, col) to the right, clipped at column 80.
  void put_text(int row, int col, std::string_view text, uint8_t attr);
  void fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr);
  // Scrolls the rectangle up by `lines`; the freed rows are blanks in `attr`.
  // Nothing moves for 0 or less; more lines than the height clear it. A
  // rectangle as wide as the screen moves no cells, only the order of its
  // rows, so a scroll costs the same however tall the window is.
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr);

  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  // Clamped to the screen.
  void set_cursor(int row, int col);
  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }

  ScreenCopy save() const;
  void restore(const ScreenCopy& copy);
  // Becomes what `other` shows, cursor included. Rows that differ count as
  // changed here, so a renderer of this buffer stays right whatever the
  // generations of `other` are (a copy assignment would take them over).
  void copy_from(const CellBuffer& other);

  // The characters of one row as bytes (for tests and dumps).
  std::string row_text(int row) const;

  // Bumped on every change so a renderer can skip an unchanged frame.
  uint64_t generation() const { return generation_; }
  // The generation of the last change to a row (1 to 25; 0 outside), so a
  // renderer that remembers the generation it last showed compares only
  // the rows changed since.
  uint64_t row_generation(int row) const {
    return row >= 1 && row <= kScreenRows ? row_generations_[static_cast<size_t>(row - 1)] : 0;
  }
  // The 80 cells of a row (1 to 25), for renderers; nullptr outside. Valid
  // until the next scroll: rows are not stored in screen order.
  const Cell* row_cells(int row) const {
    return row >= 1 && row <= kScreenRows ? row_start(row) : nullptr;
  }

 private:
  // Records a change to rows top to bottom (already on the screen).
  void changed(int top, int bottom);
  // The first cell of screen row `row` (checked by the caller).
  Cell* row_start(int row) { return &cells_[size_t{row_slots_[static_cast<size_t>(row - 1)]} * kScreenCols]; }
  const Cell* row_start(int row) const {
    return &cells_[size_t{row_slots_[static_cast<size_t>(row - 1)]} * kScreenCols];
  }

  // Rows of cells in storage order; row_slots_ says which one each screen
  // row shows.
  std::array<Cell, kScreenCells> cells_;
  std::array<uint8_t, kScreenRows> row_slots_;
  std::array<uint64_t, kScreenRows> row_generations_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  CursorShape cursor_shape_ = CursorShape::kNormal;
  uint64_t generation_ = 0;
};

}  // namespace yakka
