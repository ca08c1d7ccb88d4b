#include "common/history/civil_date.h"

#include <time.h>

#include <cstdio>

namespace yakka {

// The proleptic Gregorian calendar in eras of 400 years (146097 days), each
// year counted from March so that the leap day comes last.
long DayNumber(const CivilDate& d) {
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  // Division truncates toward zero; the shift by 399 puts year -1 in era -1 instead of era 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long year_of_era = y - era * 400;
  const long month_from_march = d.month > 2 ? d.month - 3 : d.month + 9;
  // The fraction gives the days before a month counted from March: 31 for April (1), 61 for May
  // (2).
  const long day_of_year = (153 * month_from_march + 2) / 5 + d.day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate DateOfDayNumber(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long day_of_era = days - era * 146097;
  // Takes out the leap days before dividing. On an era's last day, 146096 - 100 + 4 - 1 = 145999
  // gives year 399; without the last term it would be 400.
  const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long month_from_march = (5 * day_of_year + 2) / 153;
  CivilDate d;
  d.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  d.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  d.year = static_cast<int>(year_of_era + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

int WeekdayOf(long day_number) {
  // 1970-01-01 was a Thursday.
  const long w = (day_number + 4) % 7;
  // The remainder is negative before 1969-12-28: day -5 gives -1, which becomes 6, Saturday.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string IsoDate(const CivilDate& d) {
  char out[32];
  snprintf(out, sizeof out, "%04d-%02d-%02d", d.year, d.month, d.day);
  return out;
}

std::optional<CivilDate> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const size_t from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
  for (size_t p = 0; p < 3; ++p)
    for (size_t i = from[p]; i < from[p] + length[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  const CivilDate date{parts[0], parts[1], parts[2]};
  // Day numbers there and back give the same date only for a real one.
  if (date.month < 1 || date.month > 12 || date.day < 1 || DateOfDayNumber(DayNumber(date)) != date) return std::nullopt;
  return date;
}

std::optional<CivilDate> LocalDateOf(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace yakka
