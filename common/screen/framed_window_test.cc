/*
 * Draws framed windows into a CellBuffer and reads the cells back to pin down geometry, colours
 * and growth. A window is given by its inside, so the frame takes one more cell on each side;
 * FramedWindowOnRect takes the rectangle of the frame itself. steps() yields the rectangles a
 * window grows through, and draw() is checked against them through its callback. Where untouched
 * cells matter, the screen is first covered with dots, so they can be told from cells the window
 * blanked.
 */
#include "common/screen/framed_window.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/screen/cp437.h"

namespace yakka {
namespace {

// Columns from..to of a row, as the sysop would see them.
std::string Seen(const CellBuffer& s, int row, int from, int to) {
  // Columns count from 1 and both ends are included: 1..16 becomes substr(0, 16). The cut comes
  // before the conversion because a cell is one CP437 byte, while a line-drawing character takes
  // three bytes in UTF-8.
  return Cp437ToUtf8(s.row_text(row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

TEST(FramedWindow, DrawsFrameTitleAndBlankInside) {
  CellBuffer s;
  s.fill(1, 1, 25, 80, '.', 0x07);
  FramedWindow w;
  // The inside is columns 4..13 and rows 3..4, so the frame falls on columns 3 and 14 and on rows
  // 2 and 5.
  w.left = 4, w.top = 3, w.right = 13, w.bottom = 4;
  w.title = "Info";
  w.fg = 14, w.bg = 1;
  w.draw(s);
  EXPECT_EQ(Seen(s, 1, 1, 16), "................");
  EXPECT_EQ(Seen(s, 2, 1, 16), "..┌[Info]────┐..");
  EXPECT_EQ(Seen(s, 3, 1, 16), "..│          │..");
  EXPECT_EQ(Seen(s, 4, 1, 16), "..│          │..");
  EXPECT_EQ(Seen(s, 5, 1, 16), "..└──────────┘..");
  EXPECT_EQ(Seen(s, 6, 1, 16), "................");
  // Frame, title and blank inside share one attribute: background 1 in the high half, foreground
  // 14 in the low half.
  for (int row = 2; row <= 5; ++row) {
    for (int col = 3; col <= 14; ++col) EXPECT_EQ(s.at(row, col).attr, 0x1E) << row << "," << col;
  }
  EXPECT_EQ(s.at(2, 2).attr, 0x07);
}

TEST(FramedWindow, FrameStyles) {
  // Style 0 has no lines but still blanks the border cells, since the dots there are gone. Styles
  // out of range are drawn too: 16 looks like 4, and -1 like 0.
  struct Case {
    int style;
    const char* top;
    const char* middle;
    const char* bottom;
  } cases[] = {
      {0, "     ", "     ", "     "}, {1, "┌───┐", "│   │", "└───┘"}, {2, "╔═══╗", "║   ║", "╚═══╝"},
      {3, "╓───╖", "║   ║", "╙───╜"}, {4, "╒═══╕", "│   │", "╘═══╛"}, {16, "╒═══╕", "│   │", "╘═══╛"},
      {-1, "     ", "     ", "     "},
  };
  for (const Case& c : cases) {
    CellBuffer s;
    s.fill(1, 1, 25, 80, '.', 0x07);
    FramedWindow w;
    w.left = 2, w.top = 2, w.right = 4, w.bottom = 2, w.frame_style = c.style;
    w.draw(s);
    EXPECT_EQ(Seen(s, 1, 1, 5), c.top) << c.style;
    EXPECT_EQ(Seen(s, 2, 1, 5), c.middle) << c.style;
    EXPECT_EQ(Seen(s, 3, 1, 5), c.bottom) << c.style;
  }
}

// The inside is 6 columns wide. "abc" needs 3 + 2 = 5 and shows; "abcd" needs 6, which is not less
// than 6, so the title is left out whole, not shortened.
TEST(FramedWindow, TitleShowsOnlyWhenItsLengthPlusTwoIsLessThanTheWidth) {
  struct Case {
    std::string title, top;
  } cases[] = {
      {"ab", "┌[ab]──┐"},
      {"abc", "┌[abc]─┐"},
      {"abcd", "┌──────┐"},
      {"toolongforit", "┌──────┐"},
  };
  for (const Case& c : cases) {
    CellBuffer s;
    FramedWindow w;
    w.left = 2, w.top = 2, w.right = 7, w.bottom = 2, w.title = c.title;
    w.draw(s);
    EXPECT_EQ(Seen(s, 1, 1, 8), c.top) << c.title;
  }
}

TEST(FramedWindow, ShadowFallsLeftAndBelowInTheForegroundAlone) {
  CellBuffer s;
  s.fill(1, 1, 25, 80, '.', 0x70);
  FramedWindow w;
  // The frame covers columns 5..10 and rows 2..4. The shadow is that rectangle moved two columns
  // left and one row down, columns 3..8 and rows 3..5, and only the part outside the frame is
  // seen.
  w.left = 6, w.top = 3, w.right = 9, w.bottom = 3, w.mode = 2, w.fg = 31, w.bg = 4;
  w.draw(s);
  EXPECT_EQ(Seen(s, 2, 1, 12), "....┌────┐..");
  EXPECT_EQ(Seen(s, 3, 1, 12), "..  │    │..");
  EXPECT_EQ(Seen(s, 4, 1, 12), "..  └────┘..");
  EXPECT_EQ(Seen(s, 5, 1, 12), "..      ....");
  EXPECT_EQ(s.at(3, 3).attr, 15);  // (31 AND 15): no blink, black background
  EXPECT_EQ(s.at(5, 8).attr, 15);
  // One cell past the shadow's right end, and at (2, 4) one row above its top, the old colour
  // stays.
  EXPECT_EQ(s.at(5, 9).attr, 0x70);
  EXPECT_EQ(s.at(2, 4).attr, 0x70);
  EXPECT_EQ(s.at(3, 6).attr, MakeAttr(31, 4));
}

TEST(FramedWindow, ExplodesFromTheCentreThreeColumnsAndOneRowAStep) {
  CellBuffer s;
  std::vector<WindowRect> seen;
  FramedWindow w;
  w.left = 2, w.top = 7, w.right = 78, w.bottom = 19, w.mode = 1, w.fg = 9;
  std::vector<WindowRect> steps = w.steps();
  // Each call finds that step's frame on the screen.
  w.draw(s, [&] {
    // The number of rectangles seen so far is the index of the step just drawn; at() throws if
    // draw() calls back more often than there are steps.
    const WindowRect& r = steps.at(seen.size());
    EXPECT_EQ(s.at(r.top - 1, r.left - 1).ch, 218);
    EXPECT_EQ(s.at(r.bottom + 1, r.right + 1).ch, 217);
    seen.push_back(r);
  });
  EXPECT_EQ(seen, steps);
  ASSERT_EQ(steps.size(), 13u);
  // The centre is column 40, row 13. Step k, counted from 0, reaches 3(k + 1) columns and k + 1
  // rows from it, so step 0 is 37..43 by 12..14. Step 12 would reach 1..79 and is held to 2..78.
  EXPECT_EQ(steps[0], (WindowRect{37, 12, 43, 14}));
  EXPECT_EQ(steps[1], (WindowRect{34, 11, 46, 15}));
  EXPECT_EQ(steps[5], (WindowRect{22, 7, 58, 19}));  // rows home, columns go on
  EXPECT_EQ(steps[6], (WindowRect{19, 7, 61, 19}));
  EXPECT_EQ(steps[11], (WindowRect{4, 7, 76, 19}));
  EXPECT_EQ(steps[12], (WindowRect{2, 7, 78, 19}));  // the last step stops at the target
}

TEST(FramedWindowOnRect, FrameLiesOnTheRectangle) {
  CellBuffer s;
  int calls = 0;
  // The frame is columns 1..79 and rows 6..20, which leaves the inside 2..78 by 7..19. That is the
  // rectangle of the growth test, hence the same 13 steps.
  FramedWindowOnRect(s, 9, 0, 1, 6, 79, 20, [&] { ++calls; });
  EXPECT_EQ(calls, 13);
  EXPECT_EQ(Seen(s, 6, 1, 80), "┌" + [] { std::string h; for (int i = 0; i < 77; ++i) h += "─"; return h; }() + "┐ ");
  EXPECT_EQ(Seen(s, 13, 1, 3), "│  ");
  EXPECT_EQ(Seen(s, 13, 78, 80), " │ ");
  EXPECT_EQ(s.at(20, 79).ch, 217);
  EXPECT_EQ(s.at(20, 79).attr, 0x09);
  EXPECT_EQ(s.at(21, 1).ch, ' ');
}

TEST(FramedWindow, DrawnAtOnceOrTooSmallToGrowIsOneStep) {
  FramedWindow w;
  w.left = 10, w.top = 10, w.right = 50, w.bottom = 15;
  for (int mode : {0, -1}) {
    w.mode = mode;
    int calls = 0;
    CellBuffer s;
    w.draw(s, [&] { ++calls; });
    // Without growth the callback is not called even once, though steps() still reports the one
    // rectangle.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(w.steps(), (std::vector<WindowRect>{{10, 10, 50, 15}}));
    EXPECT_EQ(s.at(9, 9).ch, 218);
  }
  w.left = w.right = 5, w.top = w.bottom = 5, w.mode = 1;
  EXPECT_EQ(w.steps(), (std::vector<WindowRect>{{5, 5, 5, 5}}));
}

TEST(FramedWindow, AnyRectangleIsClippedAndEnds) {
  struct Case {
    int left, top, right, bottom;
  } cases[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {70, 20, 90, 30}, {50, 10, 10, 5}, {-5, -5, -1, -1}, {0, 0, 81, 26},
  };
  for (const Case& c : cases) {
    for (int mode : {0, 1, 2}) {
      CellBuffer s;
      FramedWindow w;
      w.left = c.left, w.top = c.top, w.right = c.right, w.bottom = c.bottom, w.mode = mode;
      w.title = std::string(500, 'T');
      // The loop compares no picture: with int limits, swapped sides or places off the screen, the
      // point is that draw() comes back and steps() has at least one entry.
      w.draw(s);
      EXPECT_FALSE(w.steps().empty());
    }
  }
  CellBuffer s;
  FramedWindow w;
  w.left = 75, w.top = 22, w.right = 90, w.bottom = 30;
  w.draw(s);
  // The corner is at column 74, row 21. The right and bottom sides lie off the screen, so row 25
  // shows the left side alone.
  EXPECT_EQ(Seen(s, 21, 73, 80), " ┌──────");
  EXPECT_EQ(Seen(s, 25, 73, 80), " │      ");
}

}  // namespace
}  // namespace yakka
