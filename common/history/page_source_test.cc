#include "common/history/page_source.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

PageHoursWeek AllDay() {
  PageHoursWeek hours;
  hours.end.fill(1440);
  return hours;
}

CivilDate Today() { return LocalDateOf(static_cast<int64_t>(time(nullptr))).value(); }

// Until a door has imported the log its runs are the history; once it
// has, they are records marked approximate and the log is not read again.
TEST(PageSourceTest, TheLogIsReadUntilImportedOnceAsApproximateRecords) {
  test::TempDir dir;
  const Files files{PathResolver(Environment{})};
  const std::string log = dir.file("YAKKA.LOG"), db = dir.file(kPageRecordsName);
  dir.write("YAKKA.LOG",
            "+ 09:00:00  Ann detected in YAKKA\r\n+ 09:00:05  Reason for chat: help\r\n"
            "+ 09:02:05  YAKKA Finished\r\n+ 10:00:00  Bob detected in YAKKA\r\n"
            "+ 10:00:40  No response from sysop\r\n+ 10:00:41  YAKKA Finished\r\n");
  const PageSummary from_log = HistoryOfDays(files, db, log, AllDay(), Today(), Today());
  EXPECT_EQ(from_log.pages, 2);
  EXPECT_EQ(from_log.approximate, 2);
  EXPECT_EQ(from_log.lines, 6);
  EXPECT_FALSE(dir.exists(kPageRecordsName));  // reading never makes the records

  {
    PageRecords records(db, PageRecords::Access::kWrite);
    EXPECT_TRUE(ImportEventLog(files, records, log, AllDay()));
    EXPECT_FALSE(ImportEventLog(files, records, log, AllDay()));
    PageRecord page;
    page.node = 2;
    // At 11:00 today, as its log line below says: after the imported runs
    // of 09:00 and 10:00 whatever the time the test runs at.
    const time_t now = time(nullptr);
    struct tm eleven {};
    localtime_r(&now, &eleven);
    eleven.tm_hour = 11;
    eleven.tm_min = 0;
    eleven.tm_sec = 0;
    eleven.tm_isdst = -1;
    page.started_unix = static_cast<int64_t>(mktime(&eleven));
    page.started = IsoLocalTime(page.started_unix);
    page.caller = "Cy";
    page.outcome = PageOutcome::kAborted;
    page.ended = true;
    records.add(page);
  }
  // The door logs its runs too: those lines are in the records already.
  std::ofstream(log, std::ios::app) << "+ 11:00:00  Cy detected in YAKKA\r\n+ 11:00:09  Yell aborted by sysop\r\n";
  const LoadedPages loaded = LoadPages(files, db, log, AllDay(), 0, INT64_MAX);
  EXPECT_TRUE(loaded.from_records);
  EXPECT_FALSE(loaded.from_log);
  ASSERT_EQ(loaded.pages.size(), 3u);
  EXPECT_EQ(loaded.pages[0].caller, "Ann");
  EXPECT_EQ(loaded.pages[0].reason, "help");
  EXPECT_EQ(loaded.pages[0].outcome, PageOutcome::kAnswered);
  EXPECT_EQ(loaded.pages[0].chat_seconds, 120);
  EXPECT_TRUE(loaded.pages[0].approximate);
  EXPECT_EQ(loaded.pages[1].outcome, PageOutcome::kNoResponse);
  EXPECT_EQ(loaded.pages[2].caller, "Cy");
  EXPECT_FALSE(loaded.pages[2].approximate);
}

// Any range of days: each day of it has its bar, pages outside it count
// nowhere, the last pages are the newest of the range.
TEST(PageSourceTest, ASummaryCoversExactlyItsDays) {
  std::vector<PageRecord> pages;
  for (int day = 1; day <= 5; ++day) {
    PageRecord p;
    p.started_unix = LocalMidnight(CivilDate{2026, 3, day}) + 14 * 3600;
    p.caller = "Day " + std::to_string(day);
    p.outcome = day == 3 ? PageOutcome::kAnswered : PageOutcome::kHungUp;
    p.chat_seconds = day == 3 ? 90 : -1;
    pages.push_back(p);
  }
  const PageSummary s = SummarisePages(pages, CivilDate{2026, 3, 2}, CivilDate{2026, 3, 4}, AllDay());
  EXPECT_EQ(s.pages, 3);
  ASSERT_EQ(s.days.size(), 3u);
  EXPECT_EQ(s.days.front().date, "2026-03-02");
  EXPECT_EQ(s.days[1].outcomes[static_cast<size_t>(PageOutcome::kAnswered)], 1);
  EXPECT_EQ(s.outcomes[static_cast<size_t>(PageOutcome::kHungUp)], 2);
  EXPECT_EQ(s.by_hour[14], 3);
  EXPECT_EQ(s.chats, 1);
  EXPECT_EQ(s.chat_lengths[1], 1);  // 90 s: from 1 to 5 minutes
  ASSERT_EQ(s.recent.size(), 3u);
  EXPECT_EQ(s.recent.front().caller, "Day 4");
  EXPECT_EQ(s.recent.front().time, "14:00:00");
}

}  // namespace
}  // namespace yakka
