// Today's page-hours window in minutes since midnight, and whether the
// current time lies in it. A window that runs past midnight (22:00 to
// 02:00) has its end raised by a day, and so has a time before its start.
#pragma once

#include <string_view>

namespace yakka {

inline constexpr int kMinutesPerDay = 1440;

// 60 x the number of the first two characters + the number of the last
// two: "24:00" gives 1440. Texts of any other form are converted the same
// way, never rejected.
int MinutesOfTime(std::string_view hh_mm);

struct PageWindow {
  int now = 0;    // 0-1439, raised by a day when the window spans midnight and now < start
  int start = 0;  // 0-1440
  int end = 0;    // raised by a day when the window spans midnight
};

PageWindow MakePageWindow(std::string_view start, std::string_view end, int now_minutes);
// Inclusive at both ends.
bool InPageWindow(const PageWindow& window);

}  // namespace yakka
