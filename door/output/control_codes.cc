/*
 * Expands two-character codes in outgoing text from the door's state and the given time.
 * ReplaceControlCodes walks the text once and hands each letter to CallerData or SystemData,
 * depending on the code character before it. Both lookups answer nullopt for a letter without
 * meaning, which keeps the pair in the text, while an empty string is a real value and makes the
 * pair vanish.
 */
#include "door/output/control_codes.h"

#include <optional>

#include "common/host/formatters.h"

namespace yakka {

namespace {

// Thursday is spelt as the door has always shown it.
constexpr const char* kDayNames[7] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                      "Thuesday ", "Friday   ", "Saturday "};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<std::string> CallerData(char letter, const DoorState& state) {
  const CallerInfo& c = state.caller;
  switch (Upper(letter)) {
    case 'A': return c.full_name;
    case 'B': return c.city;
    // An empty phone number shows as "None"; the other fields go out as they are, even when empty.
    case 'D': return c.data_phone.empty() ? "None" : c.data_phone;
    case 'E': return c.home_phone.empty() ? "None" : c.home_phone;
    case 'F': return c.last_date;
    case 'G': return c.last_time;
    case 'H': return c.flags[0];
    case 'I': return c.flags[1];
    case 'J': return c.flags[2];
    case 'K': return c.flags[3];
    case 'O': return std::to_string(c.security);
    case 'Q': return std::to_string(c.code_q);
    case 'R': return std::to_string(c.code_r);
    case 'S': return std::to_string(c.code_s);
    case 'T': return std::to_string(c.code_t);
    case 'W': return c.first_name;
    case 'X': return state.bbs.sysop_name;
    case 'Y': return state.bbs.sysop_first_name;
    default: return std::nullopt;
  }
}

std::optional<std::string> SystemData(char letter, const DoorState& state, const LocalTime& now) {
  const int today = state.run.today;
  switch (Upper(letter)) {
    case 'F': return std::to_string(state.caller.page_count);
    // Days count from 1 for Sunday, so 5 picks index 4. Any other number gives an empty text, not
    // nullopt, so the code still disappears.
    case 'G': return (today >= 1 && today <= 7) ? kDayNames[today - 1] : "";
    case 'I': return FormatTime(now);
    case 'J':
      // Day 7 of month 1 in 1991 gives "07-Jan-1991".
      return ZeroPadded(2, now.day) + "-" + MonthAbbreviation(now.month) + "-" +
             ZeroPadded(4, now.year);
    case 'L': return state.settings.page_start;
    case 'P': return state.settings.page_end;
    case 'R': return std::to_string(state.run.baud);
    case 'S': return WeekdayAbbreviation(today);
    default: return std::nullopt;
  }
}

}  // namespace

std::string ReplaceControlCodes(std::string_view text, const DoorState& state,
                                const LocalTime& now) {
  if (text.find(kCallerCode) == std::string_view::npos &&
      text.find(kSystemCode) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 32);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The end test comes before the read of text[i + 1], which would otherwise run past the view.
    if ((c != kCallerCode && c != kSystemCode) || i + 1 == text.size()) {
      out += c;
      ++i;
      continue;
    }
    const char letter = text[i + 1];
    std::optional<std::string> replacement =
        c == kCallerCode ? CallerData(letter, state) : SystemData(letter, state, now);
    if (replacement) {
      out += *replacement;
    } else {
      out += c;
      // The letter goes back in its own case, so an unknown pair leaves unchanged.
      out += letter;
    }
    // Both characters are used up even when the second is itself a code: 6, 6, 'A' keeps the two
    // sixes and then a plain A.
    i += 2;
  }
  return out;
}

}  // namespace yakka
