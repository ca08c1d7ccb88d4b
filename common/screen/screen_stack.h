// Saved screens, innermost last: a box saves what it covers and puts it back
// when it closes. Five slots, as the utility has always had.
#pragma once

#include <vector>

#include "common/screen/cell_buffer.h"

namespace yakka {

class ScreenStack {
 public:
  static constexpr int kSlots = 5;

  // False (and nothing saved) when all five slots are in use.
  bool push(const CellBuffer& screen);
  // False when nothing is saved.
  bool pop(CellBuffer& screen);
  int depth() const { return static_cast<int>(saved_.size()); }

 private:
  struct Saved {
    ScreenCopy cells;
    int row, col;
    CursorShape shape;
  };
  std::vector<Saved> saved_;
};

}  // namespace yakka
