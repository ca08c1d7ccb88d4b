// The node's line in the sysop consoles' list: what the door is doing and
// for whom, kept current as the run moves from stage to stage.
#pragma once

#include "common/sharing/console_protocol.h"
#include "common/environment.h"
#include "door/output/terminal.h"

namespace yakka {

// After start-up: the door starts taking attached consoles (a failure is
// logged; the door runs on without them) and takes the page alert command.
void OfferConsoles(const Environment& env, const DoorServices& services, DoorState& state);

// Does nothing when the door offers no consoles.
void ReportStage(Terminal& terminal, console_protocol::Stage stage, bool yelling = false);

}  // namespace yakka
