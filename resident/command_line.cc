/*
 * Turns the command tail into a startup request and a display time into clock ticks.
 * ParseCommandLine looks for the switches in an upper-case copy and reads the number from the tail
 * itself; PopupTicks applies the clamp later, so a request can hold a negative or very large time.
 */
#include "resident/command_line.h"

#include <algorithm>
#include <string>

namespace yakka {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Matches whole words between blanks, so "--POPUP" does not count as "--POP".
bool HasWord(std::string_view text, std::string_view word) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (text.substr(i, end - i) == word) return true;
    i = end;
  }
  return false;
}

}  // namespace

int LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Count in a wide type and stop growing once past the 16-bit range, so a
  // long run of digits cannot overflow.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap is 32768, one above the positive limit, so that -32768 can still be reached;
    // positive numbers are cut to 32767 at the end.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), 32768);
  }
  if (negative) return static_cast<int>(std::max<int64_t>(-value, -32768));
  return static_cast<int>(std::min<int64_t>(value, 32767));
}

StartupRequest ParseCommandLine(std::string_view tail) {
  StartupRequest request;
  std::string upper = Upper(tail);
  // Removal is tested first and matches inside a word, so it wins over --pop.
  if (upper.find("/U") != std::string::npos) {
    request.action = StartupAction::kRemove;
  } else if (HasWord(upper, "--POP")) {
    request.action = StartupAction::kPop;
  }
  int number = LeadingNumber(tail);
  // Zero stands for no number as well, so "0", "-" and "X" all give the default.
  request.display_time = number == 0 ? kDefaultDisplayTime : number;
  return request;
}

int64_t PopupTicks(int display_time) {
  int seconds = std::clamp(display_time, 0, kMaxDisplayTime);
  return static_cast<int64_t>(seconds) * kTicksPerDisplayUnit;
}

}  // namespace yakka
