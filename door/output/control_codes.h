// Control codes in the texts the door sends: code 6 (Ctrl-F) + a letter
// stands for the caller's data, code 11 (Ctrl-K) + a letter for the
// system's. Pause codes (code 1) are left for send text itself.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "door/door_state.h"

namespace yakka {

inline constexpr char kCallerCode = 6;
inline constexpr char kSystemCode = 11;
inline constexpr char kPauseCode = 1;

// Scans left to right: each code character with the character after it is
// replaced (either letter case), or kept as both characters when that letter
// has no meaning. A replacement is not scanned again, and a code character
// at the very end stays as it is. `now` supplies the time and date codes.
std::string ReplaceControlCodes(std::string_view text, const DoorState& state,
                                const LocalTime& now);

}  // namespace yakka
