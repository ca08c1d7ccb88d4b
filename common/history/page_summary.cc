/*
 * Counts page records into the totals of a PageSummary for a range of local days. SummarisePages
 * lays out the days first, then passes once over the pages, skipping those outside the range, and
 * finally copies the newest ones into the recent list. Days, hours and weekdays come from
 * localtime_r, so the same records can fall on other days in another time zone.
 */
#include "common/history/page_summary.h"

#include <time.h>

#include <algorithm>

namespace yakka {

namespace {

// A bound belongs to the class above it: 59 seconds is class 0, 60 and 90 are class 1. From 3600
// seconds on the result is 5, which is why chat_lengths has one slot more than there are bounds.
size_t ChatClass(int seconds) {
  size_t i = 0;
  while (i < kChatLengthBounds.size() && seconds >= kChatLengthBounds[i] * 60) ++i;
  return i;
}

struct tm LocalParts(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

bool PageHoursWeek::contains(int weekday, int minute) const {
  const int s = start[static_cast<size_t>(weekday)], e = end[static_cast<size_t>(weekday)];
  // Hours from 1320 to 120 (22:00 to 02:00) take the second test: minutes 1380 and 60 are inside,
  // 720 is not. Equal start and end cover that single minute.
  if (e >= s) return minute >= s && minute <= e;
  return minute >= s || minute <= e;
}

int64_t LocalMidnight(const CivilDate& date) {
  struct tm local {};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  // -1 makes mktime find out whether summer time applies on that date; a fixed 0 would put
  // midnight an hour off in summer.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

PageSummary SummarisePages(const std::vector<PageRecord>& pages, const CivilDate& first, const CivilDate& last,
                           const PageHoursWeek& hours) {
  PageSummary s;
  s.hours = hours;
  const long first_day = DayNumber(first);
  // A `last` before `first` is raised to it, so the summary has at least one day.
  const long last_day = std::max(DayNumber(last), first_day);
  for (long d = first_day; d <= last_day; ++d) s.days.push_back(PageSummary::Day{IsoDate(DateOfDayNumber(d)), {}});

  std::vector<const PageRecord*> shown;
  for (const PageRecord& page : pages) {
    const struct tm local = LocalParts(page.started_unix);
    const long day = DayNumber(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    // Also keeps the index day - first_day below within s.days.
    if (day < first_day || day > last_day) continue;
    const size_t o = static_cast<size_t>(page.outcome);
    ++s.pages;
    ++s.outcomes[o];
    ++s.days[static_cast<size_t>(day - first_day)].outcomes[o];
    ++s.by_hour[static_cast<size_t>(local.tm_hour)];
    ++s.by_weekday[static_cast<size_t>(local.tm_wday)];
    // Not "> 0", since a page from the log has -1 here for a message whose number is unknown.
    if (page.message != 0) ++s.messages;
    if (page.approximate) ++s.approximate;
    // A chat of 0 seconds still counts; a negative length means there was none.
    if (page.chat_seconds >= 0) {
      ++s.chats;
      s.chat_seconds += page.chat_seconds;
      ++s.chat_lengths[ChatClass(page.chat_seconds)];
    }
    // Pointers spare copying each page, and stay valid because `pages` is not changed during the
    // call.
    shown.push_back(&page);
  }
  // Oldest first, pages of one second in the order given; newest taken first.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const PageRecord* a, const PageRecord* b) { return a->started_unix < b->started_unix; });
  for (auto it = shown.rbegin(); it != shown.rend() && s.recent.size() < PageSummary::kRecentKept; ++it) {
    const PageRecord& page = **it;
    const struct tm local = LocalParts(page.started_unix);
    char time_text[16];
    strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
    RecentPage r;
    r.date = IsoDate(CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    r.time = time_text;
    r.node = page.node;
    r.caller = page.caller;
    r.reason = page.reason;
    r.outcome = page.outcome;
    r.message = page.message != 0;
    r.chat_seconds = page.chat_seconds;
    r.answered_by = page.answered_by;
    r.approximate = page.approximate;
    s.recent.push_back(std::move(r));
  }
  return s;
}

}  // namespace yakka
