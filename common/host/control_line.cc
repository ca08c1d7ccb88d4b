/*
 * Splits control file text into upper-case keys and values, and values into two parts, at the
 * first blank. Absent results mean that there is nothing to apply.
 */
#include "common/host/control_line.h"

#include "common/host/text.h"

namespace yakka {

std::optional<ControlLine> SplitControlLine(std::string_view raw) {
  std::string text = Trim(raw);
  if (text.empty() || text.front() == ';') return std::nullopt;
  const size_t comment = text.find(';');
  // The text was trimmed before this cut, so blanks in front of the comment stay in the value.
  if (comment != std::string::npos) text.resize(comment);
  const size_t space = text.find(' ');
  if (space == std::string::npos) return ControlLine{ToUpper(text), {}};
  return ControlLine{ToUpper(text.substr(0, space)), TrimLeft(std::string_view(text).substr(space + 1))};
}

std::optional<ControlPair> SplitControlValue(std::string_view value) {
  const size_t space = value.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return ControlPair{std::string(value.substr(0, space)), TrimLeft(value.substr(space + 1))};
}

std::optional<size_t> ControlDayIndex(std::string_view key) {
  // The match is exact, so callers pass the key in upper case.
  for (size_t day = 0; day < kControlDayKeys.size(); ++day)
    if (key == kControlDayKeys[day]) return day;
  return std::nullopt;
}

}  // namespace yakka
