// Calendar dates as day numbers, for counting days back through a log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  bool operator==(const CivilDate&) const = default;
};

// Days since 1970-01-01 (negative before it).
long DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(long days);
// 0 = Sunday .. 6 = Saturday.
int WeekdayOf(long day_number);
// The local calendar date of a moment (seconds since 1970, UTC); nullopt
// for a moment the C library cannot place.
std::optional<CivilDate> LocalDateOf(int64_t unix_seconds);
// "2026-12-21".
std::string IsoDate(const CivilDate& date);
// A real date written "2026-12-21"; nullopt for anything else.
std::optional<CivilDate> ParseIsoDate(std::string_view text);

}  // namespace yakka
