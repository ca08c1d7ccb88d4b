// The door's yes-or-no question to both sides: after the prompt, Y, y or
// Enter mean yes and N or n no; other keys are ignored and not echoed.
#pragma once

#include "door/output/terminal.h"

namespace yakka {

// Waits for the answer and echoes it, "Y" or "N" in yellow and a line end.
bool WaitForYesOrNo(Terminal& terminal);

}  // namespace yakka
