/*
 * Lays out a page summary as text: the totals, a table of bars for each way of counting, and the
 * last pages one by one. Each table finds its largest count first and scales its bars to that, so
 * bars compare within a table but not between tables. The text grows in one string, and a last
 * pass takes the blanks off the line ends.
 */
#include "messages/history_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <climits>
#include <cstdint>

namespace yakka {

namespace {

constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kBarWidth = 40;

// The largest count gets 40 marks and the others their share: 25 of 100 gives 25 * 40 / 100 = 10.
// One of 100 would round down to 0, so a count above zero is raised to one mark. The first test
// also keeps a table of zeros from dividing by zero.
std::string Bar(int value, int most) {
  if (value <= 0 || most <= 0) return "";
  const int n = std::max(1, value * kBarWidth / most);
  return std::string(static_cast<size_t>(n), '#');
}

// The attribute makes the compiler check the arguments against the format. Output is cut at 511
// characters, so texts of unknown length, such as a caller's name or reason, are joined as strings
// instead.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
  char out[512];
  va_list args;
  va_start(args, format);
  vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

// From minutes since midnight: 545 gives 09:05, and 1440 gives 24:00.
std::string Minutes(int minute) { return Line("%02d:%02d", minute / 60, minute % 60); }

int Sum(const std::array<int, kPageOutcomes>& a) {
  int n = 0;
  for (int v : a) n += v;
  return n;
}

}  // namespace

std::string FormatHistoryText(const PageSummary& s) {
  std::string out = Line("Pages: %d, messages left: %d, chats: %d", s.pages, s.messages, s.chats);
  if (s.chats > 0) {
    // The total is capped while still 64 bits wide, because a larger one would not survive the
    // cast to int.
    const int minutes = ChatMinutes(static_cast<int>(std::min<int64_t>(s.chat_seconds, INT32_MAX - 30)));
    out += Line(" (%d %s in all)", minutes, minutes == 1 ? "minute" : "minutes");
  }
  out += "\n";
  if (s.approximate > 0)
    out += Line("%d pages were read from the event log: their dates are estimates\n", s.approximate);
  if (s.bad_lines > 0)
    out += Line("%lld of %lld log lines were not event lines and were skipped\n", static_cast<long long>(s.bad_lines),
                static_cast<long long>(s.lines));

  out += "\nHow pages ended\n";
  const int most_outcome = *std::max_element(s.outcomes.begin(), s.outcomes.end());
  for (int o = 0; o < kPageOutcomes; ++o)
    out += Line("  %-21s %6d %s\n", PageOutcomeName(static_cast<PageOutcome>(o)), s.outcomes[static_cast<size_t>(o)],
                Bar(s.outcomes[static_cast<size_t>(o)], most_outcome).c_str());

  out += "\nPages per day\n";
  int most_day = 0;
  // The busiest day must be known before the first bar is drawn, hence two passes over the days.
  for (const auto& d : s.days) most_day = std::max(most_day, Sum(d.outcomes));
  for (const auto& d : s.days) {
    const int n = Sum(d.outcomes);
    out += Line("  %s %4d %s\n", d.date.c_str(), n, Bar(n, most_day).c_str());
  }

  out += "\nPages by hour of day\n";
  const int most_hour = *std::max_element(s.by_hour.begin(), s.by_hour.end());
  for (int h = 0; h < 24; ++h)
    out += Line("  %02d:00 %6d %s\n", h, s.by_hour[static_cast<size_t>(h)], Bar(s.by_hour[static_cast<size_t>(h)], most_hour).c_str());

  out += "\nPages by weekday (page hours)\n";
  const int most_weekday = *std::max_element(s.by_weekday.begin(), s.by_weekday.end());
  for (size_t w = 0; w < 7; ++w)
    out += Line("  %s %s-%s %6d %s\n", kWeekdayNames[w], Minutes(s.hours.start[w]).c_str(), Minutes(s.hours.end[w]).c_str(),
                s.by_weekday[w], Bar(s.by_weekday[w], most_weekday).c_str());

  out += "\nChat lengths\n";
  const int most_chat = *std::max_element(s.chat_lengths.begin(), s.chat_lengths.end());
  for (size_t i = 0; i < s.chat_lengths.size(); ++i) {
    // Length i lies under bound i. Past the last bound comes the open-ended row, labelled with
    // that bound.
    const std::string label = i < kChatLengthBounds.size()
                                  ? Line("under %d min", kChatLengthBounds[i])
                                  : Line("%d min or more", kChatLengthBounds.back());
    out += Line("  %-14s %6d %s\n", label.c_str(), s.chat_lengths[i], Bar(s.chat_lengths[i], most_chat).c_str());
  }

  out += "\nLast pages\n";
  if (s.recent.empty()) out += "  (none)\n";
  for (const RecentPage& p : s.recent) {
    std::string line = "  " + p.date + " " + p.time + (p.approximate ? "~" : "") +
                       (p.node > 0 ? Line("  node %d", p.node) : std::string()) + "  " + p.caller + "  " +
                       PageOutcomeName(p.outcome);
    // A negative length means there is none to show, while a chat of 0 seconds still gets its
    // minutes.
    if (p.chat_seconds >= 0) line += Line(" (%d min)", ChatMinutes(p.chat_seconds));
    if (p.message) line += ", left a message";
    if (!p.answered_by.empty()) line += ", by " + p.answered_by;
    if (!p.reason.empty()) line += "  \"" + p.reason + "\"";
    out += line + "\n";
  }
  // A row without a bar ends at its number.
  std::string trimmed;
  // Every piece added above ends in a newline, and the loop depends on it: without a last one,
  // find would give npos, end + 1 would wrap to 0 and the loop would start over.
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    trimmed += line + "\n";
    at = end + 1;
  }
  return trimmed;
}

}  // namespace yakka
