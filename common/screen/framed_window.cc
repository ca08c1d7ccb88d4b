/*
 * Paints a framed window as a series of growing rectangles. steps() works out the inside
 * rectangles, draw() paints each over the one before and calls back so the caller can show it, and
 * step_pause_ms() says how long to wait in between. Coordinates are first bounded to a range where
 * edge arithmetic cannot overflow; clipping to the screen happens later, cell run by cell run, so
 * a window partly outside keeps its shape.
 */
#include "common/screen/framed_window.h"

#include <algorithm>

namespace yakka {

namespace {

struct FrameChars {
  uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};

// Code page 437 box characters by frame style; 4 and above share the last.
constexpr FrameChars kFrames[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {218, 196, 191, 179, 192, 217},
    {201, 205, 187, 186, 200, 188},
    {214, 196, 183, 186, 211, 189},
    {213, 205, 184, 179, 212, 190},
};

const FrameChars& FrameFor(int style) {
  // A negative style gets the blank frame and 9 is treated as 4, so the index stays within the
  // table.
  if (style < 0) return kFrames[0];
  return kFrames[std::min(style, 4)];
}

// Far enough outside the screen that clipping alone decides what shows,
// and small enough that no edge arithmetic can overflow.
constexpr int kLimit = 1000;

int Bound(int v) { return std::clamp(v, -kLimit, kLimit); }

// Rounds towards minus infinity, where plain division rounds towards zero: 3 gives 1, but -3 gives
// -2. Negative spans come from rectangles whose edges are reversed.
int HalfDown(int span) { return span >= 0 ? span / 2 : -((-span + 1) / 2); }

// One row of cells, clipped to the screen.
void Fill(CellBuffer& screen, int row, int from, int to, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kScreenRows) return;
  for (int col = std::max(from, 1); col <= std::min(to, kScreenCols); ++col) screen.set(row, col, {ch, attr});
}

void DrawAt(CellBuffer& screen, const FramedWindow& w, const WindowRect& r) {
  const FrameChars& f = FrameFor(w.frame_style);
  uint8_t attr = MakeAttr(w.fg, w.bg);
  int width = r.right - r.left + 1;
  Fill(screen, r.top - 1, r.left - 1, r.left - 1, f.top_left, attr);
  Fill(screen, r.top - 1, r.left, r.right, f.horizontal, attr);
  Fill(screen, r.top - 1, r.right + 1, r.right + 1, f.top_right, attr);
  for (int row = r.top; row <= r.bottom; ++row) {
    Fill(screen, row, r.left - 1, r.left - 1, f.vertical, attr);
    Fill(screen, row, r.left, r.right, ' ', attr);
    Fill(screen, row, r.right + 1, r.right + 1, f.vertical, attr);
  }
  Fill(screen, r.bottom + 1, r.left - 1, r.left - 1, f.bottom_left, attr);
  Fill(screen, r.bottom + 1, r.left, r.right, f.horizontal, attr);
  Fill(screen, r.bottom + 1, r.right + 1, r.right + 1, f.bottom_right, attr);

  // The brackets take two columns and at least one more must remain: a title of 5 needs a width of
  // 8. While the window grows, the title appears from the first step that has room. The sum is
  // signed because the width can be negative.
  if (!w.title.empty() && static_cast<int64_t>(w.title.size()) + 2 < width) {
    std::string shown = "[" + w.title + "]";
    for (size_t i = 0; i < shown.size(); ++i) {
      int col = r.left + static_cast<int>(i);
      Fill(screen, r.top - 1, col, col, static_cast<uint8_t>(shown[i]), attr);
    }
  }

  if (w.mode >= 2) {
    // The shadow falls two columns to the left and one row below.
    uint8_t shadow = static_cast<uint8_t>(w.fg & 15);
    for (int row = r.top; row <= r.bottom + 1; ++row) Fill(screen, row, r.left - 3, r.left - 2, ' ', shadow);
    // As wide as the frame but two columns further left: for an inside of 10 to 20 the frame
    // covers 9 to 21 and this row 7 to 19.
    Fill(screen, r.bottom + 2, r.left - 3, r.left - 3 + width + 1, ' ', shadow);
  }
}

}  // namespace

std::vector<WindowRect> FramedWindow::steps() const {
  WindowRect target{Bound(left), Bound(top), Bound(right), Bound(bottom)};
  if (mode < 1) return {target};
  WindowRect r = target;
  int half_cols = HalfDown(target.right - target.left);
  int half_rows = HalfDown(target.bottom - target.top);
  // Starts from the middle, which is not itself a step. Columns 10 to 30 and rows 5 to 11 shrink
  // to column 20, row 8; the steps are then columns 17-23, 14-26, 11-29 and 10-30, with the rows
  // home at the third. An edge that starts outside its target is pulled back at once, so the loop
  // ends for reversed rectangles too.
  r.left += half_cols;
  r.right -= half_cols;
  r.top += half_rows;
  r.bottom -= half_rows;
  // Each edge moves out until it is home; at least one step is drawn, so
  // even a window too small to grow appears.
  std::vector<WindowRect> out;
  do {
    r.left = std::max(target.left, r.left - 3);
    r.right = std::min(target.right, r.right + 3);
    r.top = std::max(target.top, r.top - 1);
    r.bottom = std::min(target.bottom, r.bottom + 1);
    out.push_back(r);
  } while (!(r == target));
  return out;
}

void FramedWindow::draw(CellBuffer& screen, const std::function<void()>& step_drawn) const {
  for (const WindowRect& r : steps()) {
    DrawAt(screen, *this, r);
    // A window drawn at once makes no callback, even when one is given.
    if (mode >= 1 && step_drawn) step_drawn();
  }
}

int FramedWindow::step_pause_ms() const {
  // The 3 is one for counting both edges and two for the frame.
  int64_t cols = std::clamp(Bound(right) - Bound(left) + 3, 0, kScreenCols);
  int64_t rows = std::clamp(Bound(bottom) - Bound(top) + 3, 0, kScreenRows);
  // The full screen has 2000 cells, which gives 63556 microseconds, rounded to 64 ms. Tiny windows
  // still pause for 1 ms.
  int64_t us = cols * rows * 1000000 / 15734 / 2;
  return static_cast<int>(std::max<int64_t>(1, (us + 500) / 1000));
}

void FramedWindowOnRect(CellBuffer& screen, int fg, int bg, int left, int top, int right,
                        int bottom, const std::function<void()>& step_drawn) {
  FramedWindow w;
  // The inside lies one cell in from the given rectangle: columns 1 to 80 give 2 to 79, with the
  // frame on 1 and 80. Bounding comes first so that adding 1 cannot overflow.
  w.left = Bound(left) + 1;
  w.top = Bound(top) + 1;
  w.right = Bound(right) - 1;
  w.bottom = Bound(bottom) - 1;
  w.frame_style = 1;
  w.mode = 1;
  w.fg = fg;
  w.bg = bg;
  w.draw(screen, step_drawn);
}

}  // namespace yakka
