// The status of every door in a run directory, asked of all of them at
// once (a few hundred at a time): each door answers in its own time, so the
// list takes as long as the slowest door, not the sum of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/sharing/console_access.h"
#include "common/sharing/console_peer.h"
#include "common/sharing/console_protocol.h"

namespace yakka {

struct DoorAnswer {
  int node = 0;
  // The door's status; nothing when it did not give one.
  std::optional<console_protocol::NodeStatus> status;
  // Why not, for the sysop; empty when there is nothing to say (a socket
  // that a killed door left, a door that ended before it gave its status).
  std::string error;
};

// How long a door that has greeted may take to give its status.
constexpr int kStatusWaitMs = 1000;

// One answer for each of `doors`, in their order.
std::vector<DoorAnswer> AskDoors(const std::vector<DoorEntry>& doors, const ConsoleAccess& access);

}  // namespace yakka
