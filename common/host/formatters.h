// Small text formatters shared by the door's screens and control codes and
// the reason file.
#pragma once

#include <cstdint>
#include <string>

namespace yakka {

// "Jan".."Dec" for 1-12; empty for any other month.
std::string MonthAbbreviation(int month);
// "Sun".."Sat" for 1-7 (1 = Sunday); empty for any other day.
std::string WeekdayAbbreviation(int day);
// The number in decimal, padded on the left with "0" to `width`. A number
// wider than the width is never cut: it comes back unpadded.
std::string ZeroPadded(int width, int64_t number);

}  // namespace yakka
