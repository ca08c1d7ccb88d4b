/*
 * Checks that ScreenStack gives saved screens back in reverse order with cells, cursor and shape
 * intact, and that a refused push or pop changes nothing.
 */
#include "common/screen/screen_stack.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

TEST(ScreenStack, FiveSavesComeBackInReverseWithCursorAndShape) {
  CellBuffer screen;
  ScreenStack stack;
  for (int level = 1; level <= ScreenStack::kSlots; ++level) {
    // Each level leaves its own mark: level 3 writes '3' in attribute 3, puts the cursor at row 3,
    // column 6, and takes the block shape of the odd levels.
    screen.put_text(1, 1, std::string(1, static_cast<char>('0' + level)), static_cast<uint8_t>(level));
    screen.set_cursor(level, level * 2);
    screen.set_cursor_shape(level % 2 ? CursorShape::kBlock : CursorShape::kHidden);
    EXPECT_TRUE(stack.push(screen));
    EXPECT_EQ(stack.depth(), level);
  }
  // A sixth save is refused and changes nothing.
  screen.put_text(1, 1, "X", 0x4F);
  screen.set_cursor(25, 80);
  screen.set_cursor_shape(CursorShape::kNormal);
  EXPECT_FALSE(stack.push(screen));
  EXPECT_EQ(stack.depth(), ScreenStack::kSlots);

  for (int level = ScreenStack::kSlots; level >= 1; --level) {
    ASSERT_TRUE(stack.pop(screen));
    EXPECT_EQ(screen.at(1, 1), (Cell{static_cast<uint8_t>('0' + level), static_cast<uint8_t>(level)}));
    EXPECT_EQ(screen.cursor_row(), level);
    EXPECT_EQ(screen.cursor_col(), level * 2);
    EXPECT_EQ(screen.cursor_shape(), level % 2 ? CursorShape::kBlock : CursorShape::kHidden);
  }
  EXPECT_FALSE(stack.pop(screen));
  // The refused pop leaves the screen of level 1 standing.
  EXPECT_EQ(screen.row_text(1).substr(0, 2), "1 ");
}

TEST(ScreenStack, RestoresEveryCell) {
  CellBuffer screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      // Neighbouring cells differ, so a shifted copy would show. Row 25, column 80 gets character
      // 175 + 80 = 255 and attribute 25 + 240 = 265, which wraps to 9.
      screen.set(row, col, {static_cast<uint8_t>(row * 7 + col), static_cast<uint8_t>(row + col * 3)});
    }
  }
  CellBuffer original = screen;
  ScreenStack stack;
  ASSERT_TRUE(stack.push(screen));
  screen.fill(1, 1, 25, 80, 0xB0, 0x1F);
  ASSERT_TRUE(stack.pop(screen));
  EXPECT_EQ(screen.save(), original.save());
}

}  // namespace
}  // namespace yakka
