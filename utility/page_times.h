// The PageTimes menu: start and end of the page hours of one weekday.
#pragma once

#include <string>

#include "utility/screen_services.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// "Sunday" .. "Saturday" for day 1 .. 7.
std::string WeekdayName(int day);
// Asks the start time, then (unless Escape) the end time of day 1-7.
void EditPageTimes(ScreenServices& ui, UtilitySettings& settings, int day);

}  // namespace yakka::cfg
