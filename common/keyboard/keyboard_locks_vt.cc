// The Linux virtual console's lock flags, which the kernel shows on the
// keyboard's lights. KDGKBLED gives the flags in the low bits and the
// defaults in the high nibble, which KDSKBLED must be given back unchanged.
#include "common/keyboard/keyboard_locks_vt.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace yakka {
namespace {

class VtKeyboardLocks : public KeyboardLocks {
 public:
  VtKeyboardLocks(int fd, const LockStates& initial) : fd_(fd), kept_(initial) {}

  LockStates read() override {
    if (kernel_) {
      char flags = 0;
      if (ioctl(fd_, KDGKBLED, &flags) == 0) {
        kept_.caps = (flags & K_CAPSLOCK) != 0;
        kept_.num = (flags & K_NUMLOCK) != 0;
        kept_.scroll = (flags & K_SCROLLLOCK) != 0;
      } else {
        kernel_ = false;
      }
    }
    return kept_;
  }

  void set(const LockStates& states) override {
    kept_ = states;
    if (!kernel_) return;
    char flags = 0;
    if (ioctl(fd_, KDGKBLED, &flags) != 0) {
      kernel_ = false;
      return;
    }
    unsigned long value = (static_cast<unsigned char>(flags) & 0xF0) |
                          (states.caps ? K_CAPSLOCK : 0) | (states.num ? K_NUMLOCK : 0) |
                          (states.scroll ? K_SCROLLLOCK : 0);
    if (ioctl(fd_, KDSKBLED, value) != 0) kernel_ = false;
  }

 private:
  int fd_;
  bool kernel_ = true;  // false once the kernel refused: kept from then on
  LockStates kept_;     // Insert always, the rest as last read or set
};

}  // namespace

std::unique_ptr<KeyboardLocks> OpenVtKeyboardLocks(int tty_fd, const LockStates& initial) {
  if (tty_fd < 0) return nullptr;
  char type = 0;
  if (ioctl(tty_fd, KDGKBTYPE, &type) != 0) return nullptr;
  return std::make_unique<VtKeyboardLocks>(tty_fd, initial);
}

}  // namespace yakka
