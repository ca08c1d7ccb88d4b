// The line grammar of the control file YAKKA.CTL, the one both the door and
// yakkacfg read it by; each applies the keys to its own settings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

inline constexpr const char* kControlFileName = "YAKKA.CTL";

// What is kept of a line: far more than any setting holds.
inline constexpr size_t kMaxControlLine = 4096;

// One line: the key (the text before the first blank, in upper case) and
// its value (the rest, leading blanks removed, cut at a ";" comment; blanks
// in front of the comment stay).
struct ControlLine {
  std::string key;
  std::string value;
};

// Nothing for a blank line or one whose first non-blank is ";".
std::optional<ControlLine> SplitControlLine(std::string_view raw);

// A value of two parts ("3 command" of FKEY, "08:00 17:00" of a weekday):
// the text before its first blank and the rest with leading blanks removed.
struct ControlPair {
  std::string first;
  std::string rest;
};

// Nothing when the value holds no blank.
std::optional<ControlPair> SplitControlValue(std::string_view value);

// The keys of the weekdays' page hours, Sunday first.
inline constexpr std::array<std::string_view, 7> kControlDayKeys = {"SUN", "MON", "TUE", "WED",
                                                                    "THU", "FRI", "SAT"};

// 0 = Sunday .. 6 = Saturday for a weekday key; nothing for any other.
std::optional<size_t> ControlDayIndex(std::string_view key);

}  // namespace yakka
