// The chat between the sysop and the caller: entered from the start of the
// chat once the greeting and status lines are out, left only to the finish.
#pragma once

#include "door/output/terminal.h"

namespace yakka {

// Runs the chat loop until the sysop ends it (Escape, or hang-up and
// lock-out, which drop the line first). Returns to the caller, which then
// runs the finish.
void RunChat(Terminal& terminal);

}  // namespace yakka
