// Keyboard lock states as the door's steps use them: paging-off by Scroll
// Lock, and the yell's lights chasing Num, Caps and Scroll.
#pragma once

#include "common/keyboard/keyboard_locks.h"

namespace yakka {

// The chase starts at 1 and runs 1 (Num), 2 (Caps), 4 (Scroll), 1, ...
inline constexpr int kFirstChasePattern = 1;

// `kept` with only the light of `pattern` on among Num, Caps and Scroll;
// Insert is left as it was.
LockStates ChaseLights(const LockStates& kept, int pattern);
int NextChasePattern(int pattern);
// `kept` with Caps, Num and Scroll off; Insert is left as it was.
LockStates LightsOff(const LockStates& kept);

}  // namespace yakka
