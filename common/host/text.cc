/*
 * Trims, upper-cases and splits texts, and reads numbers from their start. LeadingNumber parses in
 * 64 bits and stops at a limit instead of overflowing; the 16-bit and 32-bit readers then check
 * its rounded result and throw HostError when it does not fit. Nothing is kept between calls.
 */
#include "common/host/text.h"

#include <limits>

#include "common/host/host_error.h"

namespace yakka {

namespace {

// Leaves room below the int64_t maximum of about 9.2e18, so rounding up and negating cannot
// overflow.
constexpr int64_t kNumberLimit = 1000000000000000000;  // 1e18

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TrimLeft(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

// Comparing with the plain range a-z keeps the result independent of the locale and leaves bytes
// above 127 alone, whether char is signed or not.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t whole = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // The test comes before the multiplication, so the product never passes the limit. Once there,
    // the value stays at the limit for all further digits.
    whole = whole <= (kNumberLimit - digit) / 10 ? whole * 10 + digit : kNumberLimit;
  }
  // Only the first fraction digit decides the rounding of halves away from zero.
  if (i < text.size() && text[i] == '.' && i + 1 < text.size() && text[i + 1] >= '5' &&
      text[i + 1] <= '9' && whole < kNumberLimit) {
    ++whole;
  }
  // The sign is applied after rounding, which sends halves away from zero: "-2.5" becomes 2, then
  // 3, then -3.
  return negative ? -whole : whole;
}

int16_t CheckedInt16(int64_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    throw HostError(error_number::kOverflow, "number " + std::to_string(value) + " too large");
  }
  return static_cast<int16_t>(value);
}

// The range is checked on the rounded number, so "32766.5" fits as 32767 while "32767.5" becomes
// 32768 and throws.
int16_t LeadingInt16(std::string_view text) { return CheckedInt16(LeadingNumber(text)); }

int32_t LeadingInt32(std::string_view text) {
  int64_t value = LeadingNumber(text);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw HostError(error_number::kOverflow, "number " + std::to_string(value) + " too large");
  }
  return static_cast<int32_t>(value);
}

std::string FirstWord(std::string_view text) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::string(text);
  // A blank at the very start gives an empty word: the text is not trimmed on the left first.
  return TrimRight(text.substr(0, blank));
}

std::string WithBackslash(std::string_view directory) {
  std::string dir(directory);
  // An ending "/" is kept, not turned into a backslash.
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
  return dir;
}

}  // namespace yakka
