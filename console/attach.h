// yakkacon attached to a door: the door's screen drawn by the console code
// the door itself uses, keys decoded the same way and sent as local keys,
// and the terminal handed to a program the door runs for this console.
#pragma once

#include <string>

#include "common/environment.h"

namespace yakka {

// Detaches on Ctrl-] (a key no sysop key uses): the door runs on.
constexpr char kDetachKey = 0x1D;
constexpr const char* kDetachKeyName = "Ctrl-]";

enum class AttachEnd { kDetached, kDoorEnded, kFailed, kNotYelling };

// Attaches to `node` (`watch`: no keys go to the door). `message` says how
// it ended, for the normal screen afterwards. `only_if_yelling`: a node
// whose yell is over when the console gets there is left at once.
AttachEnd AttachToNode(const Environment& env, int node, bool watch, std::string& message,
                       bool only_if_yelling = false);

}  // namespace yakka
