// Keyboard locks the test sets; every set() is recorded in order.
#pragma once

#include <vector>

#include "common/keyboard/keyboard_locks.h"

namespace yakka::test {

class FakeKeyboardLocks : public KeyboardLocks {
 public:
  LockStates states;
  std::vector<LockStates> sets;

  LockStates read() override { return states; }
  void set(const LockStates& s) override {
    states = s;
    sets.push_back(s);
  }
};

}  // namespace yakka::test
