#include "utility/text_util.h"

#include <cmath>
#include <cstdint>

namespace yakka::cfg {

std::string WithDirectorySeparator(std::string directory) {
  if (directory.empty() || directory.back() == '\\' || directory.back() == '/') return directory;
  // "C:SONGS" becomes "C:SONGS\", while "songs" becomes "songs/".
  bool dos = directory.find('\\') != std::string::npos ||
             (directory.size() >= 2 && directory[1] == ':');
  directory += dos ? '\\' : '/';
  return directory;
}

std::vector<std::string> SplitBars(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) {
      // The rest after the last bar is a part even when empty, so the result has at least one
      // part.
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Digits are summed by hand so that no locale and no exponent syntax
  // changes what a control-file value means.
  double value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // For "12.5" the value is 12 here and 5 * 0.1 is added.
      value += (text[i++] - '0') * scale;
      scale /= 10;
    }
  }
  // Several hundred digits overflow to infinity; a finite number is given instead.
  if (std::isinf(value)) value = 1e308;
  return negative ? -value : value;
}

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

std::optional<int> LeadingInt16(std::string_view text) {
  double rounded = RoundHalfEven(LeadingNumber(text));
  // Checked before the cast, since converting a double outside int's range is undefined. "32767.5"
  // rounds to 32768 and is refused.
  if (rounded < INT16_MIN || rounded > INT16_MAX) return std::nullopt;
  return static_cast<int>(rounded);
}

}  // namespace yakka::cfg
