/*
 * Stores the caller, then derives ANSI mode; split screen is cleared, never set.
 */
#include "door/caller_record.h"

#include <utility>

namespace yakka {

void TakeCallerRecord(DoorState& state, CallerInfo caller) {
  state.caller = std::move(caller);
  state.run.ansi = state.caller.ansi;
  if (!state.run.ansi) state.settings.split_screen = false;
}

}  // namespace yakka
