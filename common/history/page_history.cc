/*
 * Rebuilds the runs of the door from event log lines and turns them into page records. Lines must
 * be added in log order: a "detected" line opens a run, the lines after it fill in that run, and
 * "YAKKA Finished" closes it. A run holds only a day counter, so real dates, and outcomes the log
 * leaves unsaid, are worked out when records are asked for.
 */
#include "common/history/page_history.h"

#include <algorithm>

#include "common/screen/cp437.h"

namespace yakka {

namespace {

constexpr int kOutOfOrderSeconds = 60;
constexpr std::string_view kDetected = " detected in YAKKA";
constexpr std::string_view kIgnoredTail = " exists in YAKKA.IGN, ignoring user";
constexpr std::string_view kReasonHead = "Reason for chat: ";
constexpr std::string_view kMessageMiddle = " has left a message for ";

// The size test must come first: with a shorter s the unsigned subtraction would wrap and substr
// would throw.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

void PageHistory::add(const LogLine& line) {
  // After 23:59:50 a stamp of 00:00:10 starts a new day, while 14:07:20 after 14:07:22 does not; a
  // step back of exactly 60 seconds also stays on the same day. The -1 before the first line keeps
  // that line from counting as a change.
  if (last_seconds_ >= 0 && line.seconds + kOutOfOrderSeconds < last_seconds_) ++day_;
  last_seconds_ = line.seconds;
  const std::string_view text = line.text;
  if (EndsWith(text, kDetected)) {
    Run run;
    run.day = day_;
    run.start = line.seconds;
    run.caller = std::string(text.substr(0, text.size() - kDetected.size()));
    runs_.push_back(std::move(run));
    open_ = true;
    return;
  }
  // Lines before the first "detected" or after a finish belong to no run. This also keeps back()
  // away from an empty vector, since open_ is set only once a run has been pushed.
  if (!open_) return;
  Run& run = runs_.back();
  if (text == "YAKKA Finished") {
    run.end = line.seconds;
    open_ = false;
  } else if (text == "No response from sysop") {
    run.logged = Logged::kNoResponse;
  } else if (text == "Not yelled: the sysop cannot be reached on this node") {
    run.logged = Logged::kUnreachable;
  } else if (text == "Yell aborted by sysop") {
    run.logged = Logged::kAborted;
  } else if (text == "Maximum number of pages reached") {
    run.logged = Logged::kPageLimit;
  } else if (EndsWith(text, kIgnoredTail)) {
    run.logged = Logged::kIgnored;
  } else if (text.substr(0, kReasonHead.size()) == kReasonHead) {
    // Kept because records counts the chat from this moment rather than from the caller's arrival,
    // and outcome_of takes it as a sign of an answer.
    run.reason_at = line.seconds;
    run.reason = std::string(text.substr(kReasonHead.size()));
  } else if (text.find(kMessageMiddle) != std::string_view::npos) {
    run.message = true;
  }
}

// Goes from the firmest evidence to the weakest: a logged outcome, then a message left, then a
// reason given, and last the page hours. A start of 14:07:22 is 50842 seconds, so the hours are
// asked about minute 847.
PageOutcome PageHistory::outcome_of(const Run& run, int weekday, const PageHoursWeek& hours) const {
  switch (run.logged) {
    case Logged::kNoResponse: return PageOutcome::kNoResponse;
    case Logged::kAborted: return PageOutcome::kAborted;
    case Logged::kPageLimit: return PageOutcome::kPageLimit;
    case Logged::kIgnored: return PageOutcome::kIgnored;
    case Logged::kUnreachable: return PageOutcome::kUnreachable;
    case Logged::kNothing: break;
  }
  // An answered page never offers a message: one left without an outcome
  // line was refused while paging was off, inside the hours or not.
  if (run.message) return PageOutcome::kOutsideHours;
  if (run.reason_at >= 0) return PageOutcome::kAnswered;
  return hours.contains(weekday, run.start / 60) ? PageOutcome::kAnswered : PageOutcome::kOutsideHours;
}

std::vector<PageRecord> PageHistory::records(const CivilDate& last_change, const PageHoursWeek& hours) const {
  const long last_day = DayNumber(last_change);
  std::vector<PageRecord> pages;
  pages.reserve(runs_.size());
  for (const Run& run : runs_) {
    // day_ is the day of the newest line, which last_change dates. With day_ at 5, a run of day 3
    // is placed two days before last_day.
    const long date = last_day - (day_ - run.day);
    PageRecord page;
    page.started_unix = LocalMidnight(DateOfDayNumber(date)) + run.start;
    page.started = IsoLocalTime(page.started_unix);
    page.caller = Cp437ToUtf8(run.caller);
    page.reason = Cp437ToUtf8(run.reason);
    page.outcome = outcome_of(run, WeekdayOf(date), hours);
    // The log names no message number.
    page.message = run.message ? -1 : 0;
    // A run with no finish line has end -1 and gets no chat length.
    if (page.outcome == PageOutcome::kAnswered && run.end >= 0) {
      const int from = run.reason_at >= 0 ? run.reason_at : run.start;
      // A reason at 09:00:05 and a finish at 09:02:05 give 120 seconds. From 23:58:00 to 00:03:00
      // the difference is -86100, which becomes 300 once a day is added.
      int length = run.end - from;
      if (length < 0) length += 86400;  // past midnight
      page.chat_seconds = length;
    }
    page.approximate = true;
    page.ended = true;
    pages.push_back(std::move(page));
  }
  return pages;
}

PageSummary PageHistory::summarise(const CivilDate& last_change, const CivilDate& today, const PageHoursWeek& hours,
                                   int days) const {
  // The range includes today, hence the + 1: 7 days up to March 10 start on March 4. Zero or fewer
  // days count as one.
  const CivilDate first = DateOfDayNumber(DayNumber(today) - std::max(days, 1) + 1);
  return SummarisePages(records(last_change, hours), first, today, hours);
}

}  // namespace yakka
