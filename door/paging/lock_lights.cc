/*
 * Works out the lock lights of the yell's chase as plain values, one pattern number per step.
 */
#include "door/paging/lock_lights.h"

namespace yakka {

LockStates ChaseLights(const LockStates& kept, int pattern) {
  LockStates states = kept;
  states.num = pattern == 1;
  states.caps = pattern == 2;
  states.scroll = pattern == 4;
  return states;
}

int NextChasePattern(int pattern) {
  const int next = pattern * 2;
  // 4 doubles to 8, which restarts at 1.
  return (next > 4 || next < 1) ? kFirstChasePattern : next;
}

LockStates LightsOff(const LockStates& kept) { return ChaseLights(kept, 0); }

}  // namespace yakka
