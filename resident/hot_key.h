// Alt+Space from the bytes of a keyboard's input device (evdev).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yakka {

// The hot key as the PC kept it: shift mask 8 (Alt) in the high byte, the
// space bar's scan code 0x39 in the low byte.
constexpr int kHotKey = 0x839;

// Decodes struct input_event records and counts hot-key presses: a press of
// the space bar while the shift state is exactly Alt (left or right), with
// neither Ctrl nor Shift down. Records may arrive split across reads.
class HotKeyDecoder {
 public:
  // The hot-key presses in `bytes`.
  int feed(std::string_view bytes);

 private:
  void key(int code, int value);

  std::string pending_;
  bool alt_[2] = {false, false};
  bool ctrl_[2] = {false, false};
  bool shift_[2] = {false, false};
  int presses_ = 0;
};

}  // namespace yakka
