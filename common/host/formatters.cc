/*
 * Cuts month and weekday names out of packed strings of three-letter entries, and pads decimal
 * numbers with zeros.
 */
#include "common/host/formatters.h"

#include <string_view>

namespace yakka {

namespace {

constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::string_view kWeekdays = "SunMonTueWedThuFriSat";

std::string ThreeLetters(std::string_view table, int n) {
  // Rejecting n below 1 first keeps the casts from wrapping. Month 12 ends at 36, the table's
  // size; 13 would need 39.
  if (n < 1 || static_cast<size_t>(n) * 3 > table.size()) return {};
  return std::string(table.substr(static_cast<size_t>(n - 1) * 3, 3));
}

}  // namespace

std::string MonthAbbreviation(int month) { return ThreeLetters(kMonths, month); }

std::string WeekdayAbbreviation(int day) { return ThreeLetters(kWeekdays, day); }

std::string ZeroPadded(int width, int64_t number) {
  std::string digits = std::to_string(number);
  // A negative width must not reach the cast, where it would become huge.
  if (width > 0 && digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return digits;
}

}  // namespace yakka
