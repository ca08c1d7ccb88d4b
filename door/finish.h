// The normal finish, after every paging outcome and after the chat: the
// farewell to the caller, the log line, the line released, the watch off and
// the caller record written back. It returns to main, which ends the door.
#pragma once

#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kFinishedLogText = "YAKKA Finished";

void Finish(Terminal& terminal);

}  // namespace yakka
