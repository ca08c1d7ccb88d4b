// Lock states kept by the program alone.
#pragma once

#include <memory>

#include "common/keyboard/keyboard_locks.h"

namespace yakka {

// The states kept by the program alone, for terminals without real locks.
std::unique_ptr<KeyboardLocks> OpenKeptKeyboardLocks(const LockStates& initial);

}  // namespace yakka
