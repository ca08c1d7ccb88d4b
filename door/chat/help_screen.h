// The sysop's key reference on ALT-K: the sysop keys, the macros and the
// function-key bindings, on the local screen only.
#pragma once

#include "door/output/terminal.h"

namespace yakka {

// Draws the help screen; the cursor stays where its last line ended.
void DrawHelpScreen(Terminal& terminal);

}  // namespace yakka
