// The sysop's status bar on row 25: who is on, at what speed, the clock and
// the minutes left, or the paging-off notice. The caller never sees it.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/console/console.h"
#include "door/door_state.h"

namespace yakka {

inline constexpr int kStatusRow = 25;
// Column 80 stays unwritten so the terminal never scrolls on the last cell.
inline constexpr int kStatusWidth = 79;
// Where the clock's colon sits when the caller half is shown.
inline constexpr int kStatusColonCol = 56;

// The 79 characters of the bar.
std::string StatusBarText(const DoorState& state, const LocalTime& now);

// Redraws row 25. The cursor ends where it was; the local colour ends as
// 7 on 0.
void DrawStatusBar(Console& console, const DoorState& state, const LocalTime& now);

}  // namespace yakka
