// The four keyboard lock states and their lights. On a Linux virtual console
// they are the real ones; elsewhere the program keeps them itself, starting
// from YAKKA_LOCKS (for example "scroll" or "num,caps"), so that paging-off
// by Scroll Lock works on any terminal.
#pragma once

#include <memory>
#include <string_view>

namespace yakka {

struct LockStates {
  bool insert = false;
  bool caps = false;
  bool num = false;
  bool scroll = false;
  bool operator==(const LockStates&) const = default;
};

class KeyboardLocks {
 public:
  virtual ~KeyboardLocks() = default;
  virtual LockStates read() = 0;
  // Sets the four states and the lights; shift, control and alt stay.
  virtual void set(const LockStates& states) = 0;
};

// The virtual console's locks when tty_fd is one, else kept states that
// start from `initial` (the value of YAKKA_LOCKS, may be empty).
std::unique_ptr<KeyboardLocks> OpenKeyboardLocks(int tty_fd, std::string_view initial);
// Parses "scroll,caps,num,insert" (any case, any separator; "scrolllock"
// and the like too). Unknown words are ignored.
LockStates ParseLockStates(std::string_view text);

}  // namespace yakka
