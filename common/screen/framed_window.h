// A framed window drawn straight into the cell buffer, optionally growing
// from its centre ("exploding") and with a shadow. Shared by the door's
// information screens and the utility's boxes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/screen/cell_buffer.h"

namespace yakka {

// An inside rectangle, rows and columns from 1, edges included.
struct WindowRect {
  int left, top, right, bottom;
  bool operator==(const WindowRect&) const = default;
};

struct FramedWindow {
  // The inside rectangle; the frame lies one cell outside it.
  int left = 1;
  int top = 1;
  int right = 1;
  int bottom = 1;
  std::string title;
  int frame_style = 1;  // 0 blanks, 1 single, 2 double, 3 double sides, 4+ double top
  int mode = 0;         // 1 exploding, 2+ exploding with shadow, other: at once
  int fg = 7;
  int bg = 0;

  // Draws the window. `step_drawn`, when set, is called after each step of
  // the explosion so the caller can show the frame and pause briefly.
  void draw(CellBuffer& screen, const std::function<void()>& step_drawn = {}) const;

  // The inside rectangles drawn one after the other: several growing from
  // the centre when exploding, else just the final one.
  std::vector<WindowRect> steps() const;

  // The pause after each step that gives the explosion the PC's pace: the PC
  // waited for the horizontal retrace (15.7 kHz) before every character, so
  // a step took about a character's retrace for each cell of the window it
  // drew, half the full window on average.
  int step_pause_ms() const;
};

// The framed window whose frame lies on the given rectangle: style 1,
// exploding, no title, blank inside.
void FramedWindowOnRect(CellBuffer& screen, int fg, int bg, int left, int top, int right,
                        int bottom, const std::function<void()>& step_drawn = {});

}  // namespace yakka
