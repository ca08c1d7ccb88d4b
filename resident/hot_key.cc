#include "resident/hot_key.h"

#include <linux/input.h>

#include <cstddef>
#include <cstdint>

namespace yakka {
namespace {

// struct input_event: a timeval, then type (u16), code (u16), value (s32);
// 24 bytes on x86_64, type at 16, code at 18, value at 20.
constexpr size_t kEventSize = sizeof(input_event);
constexpr size_t kTypeOffset = offsetof(input_event, type);
constexpr size_t kCodeOffset = offsetof(input_event, code);
constexpr size_t kValueOffset = offsetof(input_event, value);

// The kernel writes events in the machine's order, which is little-endian
// on the PCs this runs on.
uint32_t Unsigned(std::string_view bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

enum KeyValue { kRelease = 0, kPress = 1, kRepeat = 2 };

}  // namespace

int HotKeyDecoder::feed(std::string_view bytes) {
  presses_ = 0;
  pending_.append(bytes);
  size_t at = 0;
  for (; at + kEventSize <= pending_.size(); at += kEventSize) {
    std::string_view event = std::string_view(pending_).substr(at, kEventSize);
    uint32_t type = Unsigned(event, kTypeOffset, 2);
    uint32_t code = Unsigned(event, kCodeOffset, 2);
    int32_t value = static_cast<int32_t>(Unsigned(event, kValueOffset, 4));
    if (type == EV_KEY) {
      key(static_cast<int>(code), value);
    } else if (type == EV_SYN && code == SYN_DROPPED) {
      // Events were lost: whatever was held may have been let go. Forget
      // the shift state rather than pop up on a stale Alt.
      alt_[0] = alt_[1] = ctrl_[0] = ctrl_[1] = shift_[0] = shift_[1] = false;
    }
  }
  pending_.erase(0, at);
  return presses_;
}

void HotKeyDecoder::key(int code, int value) {
  if (value != kRelease && value != kPress && value != kRepeat) return;
  bool down = value != kRelease;
  switch (code) {
    case KEY_LEFTALT: alt_[0] = down; break;
    case KEY_RIGHTALT: alt_[1] = down; break;
    case KEY_LEFTCTRL: ctrl_[0] = down; break;
    case KEY_RIGHTCTRL: ctrl_[1] = down; break;
    case KEY_LEFTSHIFT: shift_[0] = down; break;
    case KEY_RIGHTSHIFT: shift_[1] = down; break;
    case KEY_SPACE: {
      // The BIOS shift mask: right Shift 1, left Shift 2, Ctrl 4, Alt 8. The
      // evdev code of the space bar is its PC scan code. A held space bar
      // repeats; only the press itself asks for a pop-up.
      int mask = (shift_[1] ? 1 : 0) | (shift_[0] ? 2 : 0) | (ctrl_[0] || ctrl_[1] ? 4 : 0) |
                 (alt_[0] || alt_[1] ? 8 : 0);
      if (value == kPress && ((mask << 8) | code) == kHotKey) ++presses_;
      break;
    }
    default: break;
  }
}

}  // namespace yakka
