/*
 * Checks how page log lines become a summary of pages, outcomes, chats and days. Each test builds
 * a short log, passes it through Feed to get a PageHistory, then calls summarise with fixed dates
 * and paging hours and compares the counts. The log lines carry only a time, so the dates expected
 * in the results follow from the dates given to summarise. No state is shared between tests apart
 * from the constant kToday.
 */
#include "common/history/page_history.h"

#include <gtest/gtest.h>

#include <sstream>

namespace yakka {
namespace {

// Feeds "hh:mm:ss text" lines, one a line of `log`.
PageHistory Feed(const std::string& log) {
  PageHistory history;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    LogLine parsed;
    // Rebuilds a full log line: eight characters of time, then the text after the one separating
    // blank. A line needs at least nine characters, since substr(9) throws on a shorter one.
    const std::string full = "+ " + line.substr(0, 8) + "  " + line.substr(9);
    // A line the parser refuses is left out silently, so a mistyped log line shows up only as a
    // wrong count in the test.
    if (ParseLogLine(full, &parsed)) history.add(parsed);
  }
  return history;
}

// Gives every entry the same hours, in minutes after midnight: 8 * 60 is 08:00.
PageHoursWeek Hours(int start, int end) {
  PageHoursWeek hours;
  hours.start.fill(start);
  hours.end.fill(end);
  return hours;
}

const CivilDate kToday{2026, 12, 21};  // a Monday

TEST(PageHistoryTest, EachOutcomeFromItsLines) {
  // Six callers, each ending in a different outcome, so every outcome counter should be exactly 1.
  const PageHistory history = Feed(
      "09:00:00 Ann detected in YAKKA\n"
      "09:00:05 Reason for chat: help\n"
      "09:12:05 YAKKA Finished\n"  // answered, a 12-minute chat
      "10:00:00 Bob detected in YAKKA\n"
      "10:00:40 No response from sysop\n"
      "10:01:30 Bob has left a message for Sysop\n"
      "10:01:30 Subject of message: hi\n"
      "10:01:31 YAKKA Finished\n"
      "11:00:00 Cy detected in YAKKA\n"
      "11:00:09 Yell aborted by sysop\n"
      "11:00:10 YAKKA Finished\n"
      "12:00:00 Di detected in YAKKA\n"
      "12:00:01 Maximum number of pages reached\n"
      "12:00:02 YAKKA Finished\n"
      "13:00:00 Ed detected in YAKKA\n"
      "13:00:00 Ed exists in YAKKA.IGN, ignoring user\n"
      "13:00:02 YAKKA Finished\n"
      "23:30:00 Flo detected in YAKKA\n"  // outside 08:00-22:00, nothing logged
      "23:30:04 YAKKA Finished\n");
  const PageSummary s = history.summarise(kToday, kToday, Hours(8 * 60, 22 * 60), 7);
  EXPECT_EQ(s.pages, 6);
  EXPECT_EQ(s.messages, 1);
  const std::array<int, kPageOutcomes> outcomes = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(s.outcomes, outcomes);
  EXPECT_EQ(s.days.back().date, "2026-12-21");
  EXPECT_EQ(s.days.back().outcomes, outcomes);
  EXPECT_EQ(s.chats, 1);
  EXPECT_EQ(s.chat_lengths[2], 1);  // 5 to 15 minutes
  EXPECT_EQ(s.by_hour[9], 1);
  // Index 1 is Monday, the weekday of kToday.
  EXPECT_EQ(s.by_weekday[1], 6);
  // Stops the test here on a wrong size, before front() and the indexing below. The newest page
  // comes first: Flo is 0, Bob 4 and Ann 5.
  ASSERT_EQ(s.recent.size(), 6u);
  EXPECT_EQ(s.recent.front().caller, "Flo");
  EXPECT_EQ(s.recent.front().outcome, PageOutcome::kOutsideHours);
  EXPECT_EQ(s.recent.back().reason, "help");
  // Counted from the reason line at 09:00:05 to the finish at 09:12:05, not from the page at
  // 09:00:00.
  EXPECT_EQ(s.recent.back().chat_seconds, 12 * 60);
  EXPECT_TRUE(s.recent[4].message);
}

// Days are counted back from the last line: each time the clock goes back
// (by more than two nodes' lines can cross) a day has begun.
TEST(PageHistoryTest, DaysCountedBackFromTheLastChange) {
  const PageHistory history = Feed(
      "20:00:00 A detected in YAKKA\n"
      "20:00:09 YAKKA Finished\n"
      "09:00:00 B detected in YAKKA\n"  // the next day
      "09:00:30 C detected in YAKKA\n"
      "09:00:20 No response from sysop\n"  // another node's line, 10 s behind
      "08:00:00 D detected in YAKKA\n");   // a day later again
  // The log ends on the 20th but the summary runs to the 21st. Two backward jumps of the clock put
  // D on the 20th, B and C on the 19th and A on the 18th.
  const PageSummary s = history.summarise(CivilDate{2026, 12, 20}, kToday, Hours(0, 1440), 4);
  ASSERT_EQ(s.days.size(), 4u);
  auto total = [](const PageSummary::Day& d) {
    int n = 0;
    for (int v : d.outcomes) n += v;
    return n;
  };
  EXPECT_EQ(s.days[0].date, "2026-12-18");
  EXPECT_EQ(total(s.days[0]), 1);
  EXPECT_EQ(total(s.days[1]), 2);
  EXPECT_EQ(total(s.days[2]), 1);
  EXPECT_EQ(total(s.days[3]), 0);  // nothing today
  EXPECT_EQ(s.recent.front().date, "2026-12-20");
}

TEST(PageHistoryTest, HoursPastMidnightAndMessageWhilePagingOff) {
  // A start later than the end means hours that run over midnight, here 22:00 to 02:00.
  const PageHoursWeek night = Hours(22 * 60, 2 * 60);
  EXPECT_TRUE(night.contains(0, 23 * 60));
  EXPECT_TRUE(night.contains(0, 60));
  EXPECT_FALSE(night.contains(0, 12 * 60));
  const PageHistory history = Feed(
      "23:00:00 A detected in YAKKA\n"
      "23:00:30 A has left a message for S\n"  // inside the hours, but refused
      "23:00:31 YAKKA Finished\n");
  EXPECT_EQ(history.summarise(kToday, kToday, night, 1).outcomes[static_cast<size_t>(PageOutcome::kOutsideHours)], 1);
}

}  // namespace
}  // namespace yakka
