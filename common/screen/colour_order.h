// The PC numbers its eight colours with blue in bit 0 and red in bit 2;
// ANSI and curses number them the other way round. The one table turns
// either number into the other.
#pragma once

namespace yakka {

constexpr int SwapColourOrder(int colour) {
  constexpr int kSwapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwapped[colour & 7];
}

}  // namespace yakka
