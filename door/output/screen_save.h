// The door's one saved screen: whoever saves it puts it back, cursor and
// all, when its window closes.
#pragma once

#include "common/screen/cell_buffer.h"

namespace yakka {

struct SavedScreen {
  ScreenCopy cells{};
  int row = 1;
  int col = 1;
};

SavedScreen SaveScreen(const CellBuffer& screen);
void RestoreScreen(CellBuffer& screen, const SavedScreen& saved);

}  // namespace yakka
