// The real lock states and lights of a Linux virtual console.
#pragma once

#include <memory>

#include "common/keyboard/keyboard_locks.h"

namespace yakka {

// The virtual console's locks; nullptr when tty_fd is not a virtual
// console. Insert has no kernel lock: it starts from `initial`. When the
// kernel refuses (EPERM off the controlling VT) the states are kept by the
// program from then on.
std::unique_ptr<KeyboardLocks> OpenVtKeyboardLocks(int tty_fd, const LockStates& initial);

}  // namespace yakka
