#include "common/screen/cell_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace yakka {
namespace {

TEST(CellBuffer, OutOfRangeReadsBlankAndWritesNothing) {
  CellBuffer b;
  b.fill(1, 1, 25, 80, 'x', 0x1E);
  uint64_t before = b.generation();
  // The row 1 << 30 would overflow the subscript arithmetic if it were computed before the range
  // check.
  for (auto [row, col] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-5, -5}, {1 << 30, 1}}) {
    EXPECT_EQ(b.at(row, col), Cell{}) << row << "," << col;
    b.set(row, col, Cell{'!', 0x4F});
  }
  // A refused write must not count as a change, or a renderer would redraw for nothing.
  EXPECT_EQ(b.generation(), before);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(b.row_text(r), std::string(80, 'x'));
  EXPECT_EQ(b.row_text(0), std::string(80, ' '));
}

TEST(CellBuffer, RowGenerationsMarkOnlyTheRowsAChangeTouched) {
  struct Case {
    const char* name;
    void (*change)(CellBuffer&);
    int top, bottom;  // the rows that must count as changed
  };
  const Case cases[] = {
      {"set", [](CellBuffer& b) { b.set(7, 80, Cell{'x', 0x07}); }, 7, 7},
      {"put text", [](CellBuffer& b) { b.put_text(25, 70, "tail", 0x07); }, 25, 25},
      {"fill", [](CellBuffer& b) { b.fill(3, 10, 5, 20, '#', 0x1F); }, 3, 5},
      {"fill clipped", [](CellBuffer& b) { b.fill(-3, 1, 2, 80, '#', 0x1F); }, 1, 2},
      {"scroll", [](CellBuffer& b) { b.scroll_up(10, 1, 24, 80, 1, 0x07); }, 10, 24},
      {"restore", [](CellBuffer& b) { b.restore(CellBuffer().save()); }, 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellBuffer b;
    // Gives all rows a generation above 0 first, so the comparison below tells the new change from
    // older ones, as a renderer would.
    b.fill(1, 1, 25, 80, '.', 0x07);
    const uint64_t seen = b.generation();
    c.change(b);
    for (int row = 1; row <= 25; ++row) {
      // Tested in both directions: a touched row that is not marked would stay stale, and an
      // untouched one that is marked would be compared needlessly.
      EXPECT_EQ(b.row_generation(row) > seen, row >= c.top && row <= c.bottom) << "row " << row;
    }
    EXPECT_EQ(b.row_cells(c.top)[0], b.at(c.top, 1));
  }
  CellBuffer b;
  EXPECT_EQ(b.row_cells(0), nullptr);
  EXPECT_EQ(b.row_generation(26), 0u);
}

// A renderer remembers the generation it last drew; the buffer it draws
// takes other buffers' contents with copy_from, whose generations are their
// own (lower here), so the rows that differ must count as changed anew.
TEST(CellBuffer, CopyFromMarksTheRowsThatDifferAndTakesTheCursor) {
  CellBuffer shown;
  for (int i = 0; i < 10; ++i) shown.put_text(1, 1, "busy", 0x07);
  shown.put_text(9, 1, "same", 0x07);
  CellBuffer other;
  other.put_text(9, 1, "same", 0x07);
  other.put_text(4, 80, "x", 0x4F);
  other.fill(20, 1, 21, 80, '#', 0x1F);
  other.set_cursor(21, 7);
  other.set_cursor_shape(CursorShape::kBlock);
  ASSERT_LT(other.generation(), shown.generation());

  const uint64_t seen = shown.generation();
  shown.copy_from(other);
  EXPECT_EQ(shown.save(), other.save());
  for (int row = 1; row <= 25; ++row) {
    const bool differed = row == 1 || row == 4 || row == 20 || row == 21;
    EXPECT_EQ(shown.row_generation(row) > seen, differed) << "row " << row;
  }
  EXPECT_EQ(shown.cursor_row(), 21);
  EXPECT_EQ(shown.cursor_col(), 7);
  EXPECT_EQ(shown.cursor_shape(), CursorShape::kBlock);

  const uint64_t copied = shown.generation();
  shown.copy_from(other);  // nothing differs: nothing to draw
  EXPECT_EQ(shown.generation(), copied);
}

TEST(CellBuffer, PutTextClipsAtBothEdges) {
  CellBuffer b;
  b.put_text(3, 78, "ABCDE", 0x07);
  b.put_text(4, -1, "abcde", 0x07);
  b.put_text(26, 1, "never", 0x07);
  // A, B and C take columns 78 to 80; offset 77 in the text is column 78.
  EXPECT_EQ(b.row_text(3).substr(77), "ABC");
  EXPECT_EQ(b.row_text(4).substr(0, 4), "cde ");
  b.put_text(5, 1 << 30, "x", 0x07);  // no overflow of the column
  EXPECT_EQ(b.row_text(5), std::string(80, ' '));
}

TEST(CellBuffer, FillAndScrollClampToTheScreen) {
  CellBuffer b;
  b.fill(-3, 79, 2, 200, '#', 0x70);
  EXPECT_EQ(b.row_text(1).substr(76), "  ##");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(b.at(2, 80), (Cell{'#', 0x70}));
  EXPECT_EQ(b.at(3, 80), Cell{});

  // Rows 1 to 5 get their own digit in column 1. Scrolling rows 2 to 4 by one then moves 3 and 4
  // up and blanks row 4.
  for (int r = 1; r <= 5; ++r) b.put_text(r, 1, std::string(1, static_cast<char>('0' + r)), 0x07);
  b.scroll_up(2, 1, 4, 1, 1, 0x1F);
  EXPECT_EQ(b.at(2, 1).ch, '3');
  EXPECT_EQ(b.at(3, 1).ch, '4');
  EXPECT_EQ(b.at(4, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(b.at(5, 1).ch, '5');  // below the rectangle: untouched
  EXPECT_EQ(b.at(2, 2), Cell{});  // right of it too

  b.scroll_up(1, 1, 25, 80, 0, 0x40);  // no lines: nothing happens
  EXPECT_EQ(b.at(1, 1).ch, '1');
  // More lines than rows clears the rectangle in the given attribute.
  b.scroll_up(1, 1, 25, 80, 1000, 0x40);
  EXPECT_EQ(b.at(1, 1), (Cell{' ', 0x40}));
  EXPECT_EQ(b.at(25, 80), (Cell{' ', 0x40}));
}

TEST(CellBuffer, ScreenCopyIsCharacterThenAttributeRowByRow) {
  CellBuffer b;
  b.set(1, 1, Cell{'A', 0x1E});
  b.set(2, 1, Cell{'B', 0x4F});
  b.set(25, 80, Cell{'Z', 0x8C});
  ScreenCopy copy = b.save();
  EXPECT_EQ(copy[0], 'A');
  EXPECT_EQ(copy[1], 0x1E);
  EXPECT_EQ(copy[160], 'B');
  EXPECT_EQ(copy[161], 0x4F);
  // The last cell has index 1999, so its two bytes are 3998 and 3999, the end of the copy.
  EXPECT_EQ(copy[3998], 'Z');
  EXPECT_EQ(copy[3999], 0x8C);

  CellBuffer other;
  other.restore(copy);
  EXPECT_EQ(other.save(), copy);
}

// The screen as plain rows, changed the obvious way: what the buffer must
// show whatever order it keeps its rows in.
struct ModelScreen {
  std::array<std::array<Cell, 80>, 25> rows{};

  Cell& cell(int row, int col) { return rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)]; }
  Cell cell(int row, int col) const { return rows[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)]; }

  void put_text(int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      const int c = col + static_cast<int>(i);
      if (c >= 1 && c <= 80) cell(row, c) = Cell{static_cast<uint8_t>(text[i]), attr};
    }
  }
  void fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cell(r, c) = Cell{ch, attr};
  }
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        cell(r, c) = r + lines <= bottom ? cell(r + lines, c) : Cell{' ', attr};
  }
};

void ExpectShows(const CellBuffer& b, const ModelScreen& model) {
  ScreenCopy expected{};
  for (int r = 1; r <= 25; ++r) {
    const Cell* cells = b.row_cells(r);
    for (int c = 1; c <= 80; ++c) {
      const Cell want = model.cell(r, c);
      ASSERT_EQ(cells[c - 1], want) << "row " << r << ", column " << c;
      ASSERT_EQ(b.at(r, c), want) << "row " << r << ", column " << c;
      expected[static_cast<size_t>(2 * ((r - 1) * 80 + c - 1))] = want.ch;
      expected[static_cast<size_t>(2 * ((r - 1) * 80 + c - 1) + 1)] = want.attr;
    }
  }
  EXPECT_EQ(b.save(), expected);
}

// Whole-width scrolls only reorder the rows: many of them, of windows of
// every height and of the text area, mixed with partial-width scrolls,
// fills and text of every length, must leave every cell where the model
// has it, and mark exactly the rows each change touched.
TEST(CellBuffer, ScrollsAndWritesShowWhatTheModelShows) {
  CellBuffer b;
  ModelScreen model;
  model.fill(1, 1, 25, 80, ' ', 0x07);
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    const uint64_t seen = b.generation();
    const auto attr = static_cast<uint8_t>(next(256));
    int top = 1 + next(25), bottom = top + next(26 - top);
    switch (next(5)) {
      case 0:
      case 1: {
        const int lines = 1 + next(bottom - top + 2);  // at times more than the height
        const bool whole = next(3) != 0;
        const int left = whole ? 1 : 1 + next(80), right = whole ? 80 : left + next(81 - left);
        if (next(4) == 0) top = 1, bottom = 24;  // the door's text area
        b.scroll_up(top, left, bottom, right, lines, attr);
        model.scroll_up(top, left, bottom, right, std::min(lines, bottom - top + 1), attr);
        break;
      }
      case 2: {
        std::string text;
        const int length = next(90);
        for (int i = 0; i < length; ++i) text += static_cast<char>('!' + next(90));
        const int col = next(84) - 2;
        b.put_text(top, col, text, attr);
        model.put_text(top, col, text, attr);
        bottom = top;
        break;
      }
      case 3: {
        const int left = 1 + next(80), right = left + next(81 - left);
        const auto ch = static_cast<uint8_t>('a' + next(26));
        b.fill(top, left, bottom, right, ch, attr);
        model.fill(top, left, bottom, right, ch, attr);
        break;
      }
      case 4: {
        const int col = 1 + next(80);
        b.set(top, col, Cell{'*', attr});
        model.cell(top, col) = Cell{'*', attr};
        bottom = top;
        break;
      }
    }
    for (int row = 1; row <= 25; ++row) {
      ASSERT_EQ(b.row_generation(row) > seen, row >= top && row <= bottom) << "row " << row;
    }
    ExpectShows(b, model);
  }
}

// A renderer's copy is taken by assignment and compared later; the buffer
// it copied goes on scrolling its rows into other places. Neither may see
// the other's later changes, and copy_from between buffers that store
// their rows in different orders goes by what the rows show.
TEST(CellBuffer, CopiesStayTheirOwnWhateverTheRowOrder) {
  CellBuffer door;
  ModelScreen model;
  model.fill(1, 1, 25, 80, ' ', 0x07);
  for (int i = 0; i < 30; ++i) {
    const std::string line = "line " + std::to_string(i);
    door.put_text(24, 1, line, 0x07);
    model.put_text(24, 1, line, 0x07);
    door.scroll_up(1, 1, 24, 80, 1, 0x07);
    model.scroll_up(1, 1, 24, 80, 1, 0x07);
  }
  const CellBuffer copy = door;
  const ModelScreen copied = model;
  door.scroll_up(1, 1, 24, 80, 5, 0x1F);
  model.scroll_up(1, 1, 24, 80, 5, 0x1F);
  ExpectShows(copy, copied);
  ExpectShows(door, model);

  // Same cells in rows kept in another order: nothing to mark.
  CellBuffer plain;
  plain.restore(copy.save());
  const uint64_t plain_seen = plain.generation();
  plain.copy_from(copy);
  EXPECT_EQ(plain.generation(), plain_seen);
  // The door's rows 1 to 19 now show what the copy's rows 6 to 24 did.
  plain.copy_from(door);
  ExpectShows(plain, model);
  for (int row = 1; row <= 25; ++row) {
    const bool differed = !std::equal(copy.row_cells(row), copy.row_cells(row) + 80, door.row_cells(row));
    EXPECT_EQ(plain.row_generation(row) > plain_seen, differed) << "row " << row;
  }
}

TEST(CellBuffer, CursorIsClamped) {
  CellBuffer b;
  // Each coordinate is clamped by itself, so a bad row does not disturb the column.
  b.set_cursor(0, 100);
  EXPECT_EQ(b.cursor_row(), 1);
  EXPECT_EQ(b.cursor_col(), 80);
  b.set_cursor(99, -4);
  EXPECT_EQ(b.cursor_row(), 25);
  EXPECT_EQ(b.cursor_col(), 1);
}

}  // namespace
}  // namespace yakka
