// The running doors, as `yakkacon` alone lists them: one line per door with
// node, caller and city, stage, reason and time in the door; a door that is
// yelling stands out.
#pragma once

#include <string>
#include <vector>

#include "common/sharing/console_protocol.h"
#include "common/environment.h"

namespace yakka {

// One line of the list, in UTF-8; `highlight` marks a yelling door with the
// terminal's bold reverse video as well as the star every line has room for.
std::string FormatDoorLine(const console_protocol::NodeStatus& status, bool highlight);
std::string DoorListHeading();

// Lists on standard output; problems with single doors on standard error.
// The exit status.
int ListDoors(const Environment& env);

}  // namespace yakka
