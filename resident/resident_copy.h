// The resident copy: a background process of the sysop's that outlives the
// command that started it, pops the reason up on the hot key or on request
// and ends when asked to.
#pragma once

#include <vector>

#include "resident/keyboard_devices.h"
#include "resident/reason_popup.h"

namespace yakka {

enum class Detached { kStarter, kResident, kFailed };

// Leaves the terminal and the session: fork, setsid, fork again, standard
// input and output to /dev/null, the root as working directory, and every
// descriptor closed but `keep`. kStarter returns in the starting command,
// kResident in the resident copy; `*ready` is a pipe between the two, the
// read end in the starter and the write end in the resident copy, so the
// copy can tell how its start went.
Detached Detach(std::vector<int> keep, int* ready);

// Serves the socket `listener` and the keyboards until a QUIT request or
// SIGTERM/SIGINT. A pop-up still showing is put back before the copy ends,
// and the name is given up before QUIT is answered, so that a new install
// works at once.
void RunResidentCopy(int listener, std::vector<Keyboard>& keyboards, ReasonPopup& popup);

}  // namespace yakka
