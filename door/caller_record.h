// The caller's record from EXITINFO.BBS taken into the run, at start-up and
// again after an external command.
#pragma once

#include "common/host/caller_info.h"
#include "door/door_state.h"

namespace yakka {

// Takes `caller` as the run's caller record: ANSI mode follows its record,
// and a caller without ANSI gets no split screen.
void TakeCallerRecord(DoorState& state, CallerInfo caller);

}  // namespace yakka
