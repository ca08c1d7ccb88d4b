/*
 * Turns log lines into runs, and runs into a summary. add() must get the lines in log order,
 * because the day count and the open run depend on the lines before. It stores only what the log
 * says; summarise() settles the outcomes and dates, so the same runs can be summarised again with
 * other page hours or another date.
 */
#include "common/history/page_history.h"

#include <algorithm>
#include <cstdio>

namespace yakka {

namespace {

constexpr int kOutOfOrderSeconds = 60;
constexpr std::string_view kDetected = " detected in YAKKA";
constexpr std::string_view kIgnoredTail = " exists in YAKKA.IGN, ignoring user";
constexpr std::string_view kReasonHead = "Reason for chat: ";
constexpr std::string_view kMessageMiddle = " has left a message for ";

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string ClockText(int seconds) {
  char out[16];
  snprintf(out, sizeof out, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return out;
}

size_t ChatClass(int seconds) {
  // A length equal to a bound falls in the next class: 59 seconds give class 0, 60 give class 1,
  // and 3600 or more the open class 5.
  size_t i = 0;
  while (i < kChatLengthBounds.size() && seconds >= kChatLengthBounds[i] * 60) ++i;
  return i;
}

}  // namespace

const char* PageOutcomeName(PageOutcome outcome) {
  switch (outcome) {
    case PageOutcome::kAnswered: return "answered";
    case PageOutcome::kNoResponse: return "no response";
    case PageOutcome::kAborted: return "aborted";
    case PageOutcome::kOutsideHours: return "outside hours";
    case PageOutcome::kPageLimit: return "page limit";
    case PageOutcome::kIgnored: return "ignored";
  }
  return "";
}

bool PageHoursWeek::contains(int weekday, int minute) const {
  const int s = start[static_cast<size_t>(weekday)], e = end[static_cast<size_t>(weekday)];
  if (e >= s) return minute >= s && minute <= e;
  // Hours past midnight: with 1320 to 120 (22:00 to 02:00), minute 1410 passes by the first test
  // and 60 by the second, while 180 fails both.
  return minute >= s || minute <= e;
}

void PageHistory::add(const LogLine& line) {
  // From 23:59:50 to 00:00:05, 5 + 60 is below 86390 and a new day starts; a line only three
  // seconds early does not count as one. This comes before the tests on the text, so lines outside
  // a run move the day on too.
  if (last_seconds_ >= 0 && line.seconds + kOutOfOrderSeconds < last_seconds_) ++day_;
  last_seconds_ = line.seconds;
  const std::string_view text = line.text;
  if (EndsWith(text, kDetected)) {
    // A run still open here keeps its end of -1 and so never gets a chat length.
    runs_.push_back(Run{day_, line.seconds});
    open_ = true;
    // The detail refers to its run by index, since a pointer would not survive the growth of
    // runs_.
    recent_.push_back(Detail{runs_.size() - 1, std::string(text.substr(0, text.size() - kDetected.size())), ""});
    if (recent_.size() > kRecentKept) recent_.pop_front();
    return;
  }
  // Drops lines before the first run and after a finished one; it also ensures that runs_ is not
  // empty below.
  if (!open_) return;
  Run& run = runs_.back();
  if (text == "YAKKA Finished") {
    run.end = line.seconds;
    open_ = false;
  } else if (text == "No response from sysop") {
    run.logged = Logged::kNoResponse;
  } else if (text == "Yell aborted by sysop") {
    run.logged = Logged::kAborted;
  } else if (text == "Maximum number of pages reached") {
    run.logged = Logged::kPageLimit;
  } else if (EndsWith(text, kIgnoredTail)) {
    run.logged = Logged::kIgnored;
  } else if (text.substr(0, kReasonHead.size()) == kReasonHead) {
    // A later reason replaces an earlier one, so the chat is timed from the last.
    run.reason_at = line.seconds;
    if (!recent_.empty() && recent_.back().run == runs_.size() - 1)
      recent_.back().reason = std::string(text.substr(kReasonHead.size()));
  } else if (text.find(kMessageMiddle) != std::string_view::npos) {
    run.message = true;
  }
}

PageOutcome PageHistory::outcome_of(const Run& run, int weekday, const PageHoursWeek& hours) const {
  // A logged outcome comes first; the message, the reason and the page hours are consulted, in
  // that order, only when there is none.
  switch (run.logged) {
    case Logged::kNoResponse: return PageOutcome::kNoResponse;
    case Logged::kAborted: return PageOutcome::kAborted;
    case Logged::kPageLimit: return PageOutcome::kPageLimit;
    case Logged::kIgnored: return PageOutcome::kIgnored;
    case Logged::kNothing: break;
  }
  // An answered page never offers a message: one left without an outcome
  // line was refused while paging was off, inside the hours or not.
  if (run.message) return PageOutcome::kOutsideHours;
  if (run.reason_at >= 0) return PageOutcome::kAnswered;
  return hours.contains(weekday, run.start / 60) ? PageOutcome::kAnswered : PageOutcome::kOutsideHours;
}

PageSummary PageHistory::summarise(const CivilDate& last_change, const CivilDate& today, const PageHoursWeek& hours,
                                   int days) const {
  PageSummary s;
  s.hours = hours;
  const long last_day = DayNumber(last_change);
  const long today_number = DayNumber(today);
  // Both ends count: 7 days up to day 100 start at 94. A count below 1 still shows today.
  const long first_shown = today_number - std::max(days, 1) + 1;
  for (long d = first_shown; d <= today_number; ++d) s.days.push_back(PageSummary::Day{IsoDate(DateOfDayNumber(d)), {}});

  // The newest day counted falls on the date of the last change: with day_ at 5, a run of day 3 is
  // dated two days earlier.
  auto date_of = [&](const Run& run) { return last_day - (day_ - run.day); };
  auto chat_seconds = [](const Run& run) {
    if (run.end < 0) return -1;
    const int from = run.reason_at >= 0 ? run.reason_at : run.start;
    int length = run.end - from;
    // From 23:50:00 to 00:10:00 the difference is -85200, which becomes 1200 seconds.
    if (length < 0) length += 86400;  // past midnight
    return length;
  };
  for (const Run& run : runs_) {
    const long date = date_of(run);
    const int weekday = WeekdayOf(date);
    const PageOutcome outcome = outcome_of(run, weekday, hours);
    const size_t o = static_cast<size_t>(outcome);
    ++s.pages;
    ++s.outcomes[o];
    ++s.by_hour[static_cast<size_t>(run.start / 3600)];
    ++s.by_weekday[static_cast<size_t>(weekday)];
    if (run.message) ++s.messages;
    // The totals above take in the whole log; only this per-day table is limited to the days
    // shown, and the test keeps the index in range.
    if (date >= first_shown && date <= today_number) ++s.days[static_cast<size_t>(date - first_shown)].outcomes[o];
    if (outcome == PageOutcome::kAnswered) {
      const int length = chat_seconds(run);
      // An answered run that never logged its end counts as a page but not as a chat.
      if (length >= 0) {
        ++s.chats;
        s.chat_seconds += length;
        ++s.chat_lengths[ChatClass(length)];
      }
    }
  }
  // Walked backwards because new details are appended at the end and the summary wants the newest
  // first.
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    const Run& run = runs_[it->run];
    RecentPage page;
    const long date = date_of(run);
    page.date = IsoDate(DateOfDayNumber(date));
    page.time = ClockText(run.start);
    page.caller = it->caller;
    page.reason = it->reason;
    page.outcome = outcome_of(run, WeekdayOf(date), hours);
    page.message = run.message;
    if (page.outcome == PageOutcome::kAnswered) page.chat_seconds = chat_seconds(run);
    s.recent.push_back(std::move(page));
  }
  return s;
}

}  // namespace yakka
