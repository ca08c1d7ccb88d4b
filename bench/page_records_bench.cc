// What the page records cost: a door writing its row through one page
// (start, reason, yell, outcome, chat, end: the writes a page makes), next
// to the event-log lines of the same page; and the history of 100,000
// pages from the records - the default four weeks and the whole range -
// next to the history of an event log of the same 100,000 pages.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/history/page_source.h"
#include "common/records/page_records.h"
#include "common/history/event_log.h"

namespace {

namespace fs = std::filesystem;
using namespace yakka;

// The history benchmarks use this count. The write benchmark has its own smaller one below, and
// its totals are divided by that to give a cost per page.
constexpr int kPages = 100000;
constexpr int kWrittenPages = 2000;

// Runs f once and returns its wall time in seconds. The steady clock keeps a change of the system
// time during a run out of the figure.
double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times f `runs` times and takes the middle of the sorted times, so one slow run does not move the
// figure. With 5 runs that is index 2; an even count gives the upper of the two middle values.
// `runs` must be at least 1, as the result is indexed without a check.
double Median(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(Seconds(f));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The calendar day in local time. struct tm counts years from 1900 and months from 0, hence the
// two corrections.
CivilDate DateOf(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// 100,000 pages over about three years, a page every 15 minutes.
std::vector<PageRecord> ManyPages(int64_t until) {
  std::vector<PageRecord> pages;
  for (int i = 0; i < kPages; ++i) {
    PageRecord p;
    p.node = 1 + i % 5;
    // Oldest first: page 0 starts 90,000,000 seconds (about 1,041 days) before `until`, the last
    // one 900 seconds before it. main() relies on this order when it takes front() as the first
    // day of the range.
    p.started_unix = until - static_cast<int64_t>(kPages - i) * 900;
    p.started = IsoLocalTime(p.started_unix);
    p.caller = "Caller " + std::to_string(i % 700);
    p.reason = "A question about the file areas";
    // Cycles through the values 0 to 5, so each outcome gets about a sixth of the pages.
    p.outcome = static_cast<PageOutcome>(i % 6);
    // Only answered pages have a chat length, from 60 to 959 seconds; the others keep the record's
    // default.
    if (p.outcome == PageOutcome::kAnswered) p.chat_seconds = 60 + i % 900;
    p.yell_seconds = 20;
    p.ended = true;
    pages.push_back(p);
  }
  return pages;
}

// The same pages as the door logs them; a day's pages follow each other.
void WriteLog(const std::string& path, const std::vector<PageRecord>& pages) {
  // Binary mode writes the CR LF pairs below as they stand.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const PageRecord& p : pages) {
    const time_t t = static_cast<time_t>(p.started_unix);
    struct tm local {};
    localtime_r(&t, &local);
    // Eight characters and the terminating null fit. The stamp has no date, so only the order of
    // the lines shows a new day, as when 23:50 is followed by 00:05.
    char stamp[16];
    strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    out << "+ " << stamp << "  " << p.caller << " detected in YAKKA\r\n";
    out << "+ " << stamp << "  Reason for chat: " << p.reason << "\r\n";
    if (p.outcome == PageOutcome::kNoResponse) out << "+ " << stamp << "  No response from sysop\r\n";
    out << "+ " << stamp << "  YAKKA Finished\r\n";
  }
}

}  // namespace

int main() {
  // The process id keeps runs at the same time out of each other's directory.
  const std::string root = fs::temp_directory_path() / ("yakka-page-records-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  const Files files{PathResolver(Environment{})};
  const SystemClock clock;
  PageHoursWeek hours;
  hours.start.fill(0);
  hours.end.fill(1440);

  // A page's writes, as the door makes them.
  const std::string db = root + "/" + kPageRecordsName;
  // Opening and closing the records counts too, since the object lives inside the timed function;
  // that cost is spread over all the written pages.
  const double write = Seconds([&] {
    PageRecords records(db, PageRecords::Access::kWrite);
    for (int i = 0; i < kWrittenPages; ++i) {
      PageRecord page;
      page.node = 1;
      page.started_unix = static_cast<int64_t>(time(nullptr));
      page.started = IsoLocalTime(page.started_unix);
      page.caller = "Anna Caller";
      // The id is stored in the page before the first update, so the five updates that follow
      // carry it.
      page.id = records.add(page);
      page.reason = "Need help";
      records.update(page);
      page.outcome = PageOutcome::kYelling;
      records.update(page);
      page.outcome = PageOutcome::kChatting;
      page.answered_by = "local keyboard";
      records.update(page);
      page.outcome = PageOutcome::kAnswered;
      page.chat_seconds = 61;
      records.update(page);
      page.ended = true;
      records.update(page);
    }
  });
  const std::string page_log = root + "/PAGES.LOG";
  const double log_lines = Seconds([&] {
    for (int i = 0; i < kWrittenPages; ++i)
      for (const char* line : {"Anna Caller detected in YAKKA", "Reason for chat: Need help", "YAKKA Finished"})
        WriteLogLine(files, page_log, clock, line);
  });
  // Seconds for the whole loop become milliseconds a page: 1 second over 2,000 pages prints as
  // 0.500. The six writes are one add and five updates.
  printf("records written by a page (6 writes):   %8.3f ms a page (%d pages)\n", write * 1e3 / kWrittenPages,
         kWrittenPages);
  printf("  the same page's 3 log lines:          %8.3f ms a page (baseline)\n", log_lines * 1e3 / kWrittenPages);

  // 100,000 pages, as records and as a log.
  fs::remove(db);
  // Read once, so the generated pages and the ends of both date ranges rest on the same moment.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  const std::vector<PageRecord> pages = ManyPages(now);
  const std::string big = root + "/BIG.DB", log = root + "/YAKKA.LOG";
  {
    // The inner scope destroys the records object before the histories are timed and the file's
    // size is taken.
    PageRecords records(big, PageRecords::Access::kWrite);
    records.import("bench", pages);
  }
  WriteLog(log, pages);
  const CivilDate today = DateOf(now);
  // 27 days back, because today itself is the 28th day.
  const CivilDate four_weeks = DateOf(now - 27 * 86400);
  const CivilDate first = DateOf(pages.front().started_unix);
  PageSummary s;
  const double recent = Median(5, [&] { s = HistoryOfDays(files, big, "", hours, four_weeks, today); });
  // Copied at once, as the next measurement overwrites s.
  const int recent_pages = s.pages;
  const double whole = Median(3, [&] { s = HistoryOfDays(files, big, "", hours, first, today); });
  const int whole_pages = s.pages;
  // Nothing here creates NONE.DB, so the pages of this run come from the log. The two runs above
  // pass an empty log path instead.
  const double from_log = Median(3, [&] { s = HistoryOfDays(files, root + "/NONE.DB", log, hours, first, today); });
  printf("history from the records, four weeks:   %8.1f ms (%d of %d pages)\n", recent * 1e3, recent_pages, kPages);
  printf("history from the records, all of them:  %8.1f ms (%d pages)\n", whole * 1e3, whole_pages);
  // s still holds the result of the log run here, so its page count can be compared with that of
  // the records.
  printf("history from the event log, all of it:  %8.1f ms (%d pages, %.1f MB; baseline)\n", from_log * 1e3, s.pages,
         static_cast<double>(fs::file_size(log)) / (1 << 20));
  printf("records database of %d pages:       %8.1f MB\n", kPages, static_cast<double>(fs::file_size(big)) / (1 << 20));
  // Comes last because the lines above still read the sizes of both files.
  fs::remove_all(root);
  return 0;
}
