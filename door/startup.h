// The door's start-up: from the first step of the program until the paging
// flow takes over. It finds the system directory, reads the command line,
// the control file, the hour messages and the host BBS's files, and opens
// the caller's line, leaving every run-wide value set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/environment.h"
#include "door/door_state.h"
#include "door/line/line.h"

namespace yakka {

inline constexpr const char* kCannotLocate = "YAKKA: Cannot locate ";
inline constexpr const char* kCannotInitFossil = "Cannot init fossil...";

// Opens the caller's line; nullptr when it cannot be opened or set up.
using LineOpener = std::function<std::unique_ptr<Line>(const Environment&, int port, int32_t baud)>;

// True when the command line asks for forced mode: "/F" anywhere, any case.
bool ForcedModeRequested(std::string_view command_line);

// Runs the start-up steps in their order and gives the opened line (the
// local one in local mode), which the caller owns; `services` needs the
// console, clock, files and locks. A missing required file or a line that
// cannot be opened shows its message (with the local beep) and is a DoorEnd;
// nothing has then been sent, logged or written. Other failures are FileErrors and DoorErrors.
std::unique_ptr<Line> RunStartup(const Environment& env, std::string_view command_line,
                                 const DoorServices& services, DoorState& state,
                                 const LineOpener& open_line = OpenLine);

}  // namespace yakka
