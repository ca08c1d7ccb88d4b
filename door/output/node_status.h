// The node's line in the sysop consoles' list: what the door is doing and
// for whom, kept current as the run moves from stage to stage.
#pragma once

#include "common/sharing/console_protocol.h"
#include "common/environment.h"
#include "door/output/terminal.h"

namespace yakka {

// After start-up: the door starts taking attached consoles (a failure is
// logged; the door runs on without them) and takes the page alert command.
// A door without a local screen that cannot offer consoles either logs
// kSysopUnreachableLog and yells at no page.
void OfferConsoles(const Environment& env, const DoorServices& services, DoorState& state);
inline constexpr const char* kSysopUnreachableLog =
    "No local screen and no sysop console socket: nobody can answer, pages are not yelled";

// Does nothing when the door offers no consoles.
void ReportStage(Terminal& terminal, console_protocol::Stage stage, bool yelling = false);

}  // namespace yakka
