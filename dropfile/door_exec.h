// Starting the door in the work directory, in place of this program, so the
// BBS waits for the door itself and the line stays the BBS's handle.
#pragma once

#include <string>
#include <vector>

#include "dropfile/hand_off.h"

namespace yakka {

// The door beside this program's own binary (the installed bin/ or the
// build's).
std::string DoorProgram();

// Sets the line's variable and YAKKA_LOCAL_CONSOLE (only for a local
// session), keeps the handle open across exec, keeps RA meaning the same
// directory, passes the drop file's `node` on as YAKKA_NODE unless the
// entry set one, changes to `dir` and runs `door` with `args`; returns only
// on failure, with the reason.
std::string ExecDoor(const std::string& door, const std::vector<std::string>& args, const std::string& dir,
                     const HandOff& plan, int handle, int node);

}  // namespace yakka
