/*
 * Collects pages from the page records and the event log without counting a log's runs twice.
 * LoadPages reads the records if their file exists and adds the log's runs only while the records
 * do not report that log as imported. ImportEventLog stores those runs under the resolved log
 * path, the same key LoadPages asks about, so both must resolve the name alike.
 */
#include "common/history/page_source.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "common/history/event_log_reader.h"
#include "common/history/page_history.h"

namespace yakka {

namespace {

CivilDate Today() { return LocalDateOf(static_cast<int64_t>(time(nullptr))).value_or(CivilDate{}); }

// The log's runs, dated back from its last change.
std::vector<PageRecord> LogRecords(const Files& files, const std::string& log_file, const PageHoursWeek& hours,
                                   LoadedPages* counts) {
  EventLogReader reader(log_file);
  PageHistory history;
  // A new reader starts at offset 0, so this one call covers the log up to its last whole line,
  // and the counts below are for the entire log.
  reader.read_new(files, [&](const LogLine& line) { history.add(line); });
  if (counts != nullptr) {
    counts->lines = reader.lines();
    counts->bad_lines = reader.bad_lines();
  }
  // Today's date is used only when the file's change time cannot be had.
  return history.records(LastChangeDate(files, log_file, Today()), hours);
}

}  // namespace

LoadedPages LoadPages(const Files& files, const std::string& records_path, const std::string& log_file,
                      const PageHoursWeek& hours, int64_t from_unix, int64_t until_unix) {
  LoadedPages loaded;
  bool log_imported = false;
  if (access(records_path.c_str(), F_OK) == 0) {
    // Comes before the read so that the rows it closes are already closed in the pages loaded
    // below.
    CloseAbandonedPages(records_path);
    const PageRecords records(records_path, PageRecords::Access::kRead);
    loaded.pages = records.read(from_unix, until_unix);
    loaded.from_records = true;
    log_imported = records.imported(files.resolve(log_file));
  }
  if (!log_imported && files.exists(log_file)) {
    loaded.from_log = true;
    std::vector<PageRecord> pages;
    // The end is exclusive: a page started exactly at until_unix belongs to the next range. The
    // returned vector lives as long as the loop, so its pages can be moved out.
    for (PageRecord& page : LogRecords(files, log_file, hours, &loaded))
      if (page.started_unix >= from_unix && page.started_unix < until_unix) pages.push_back(std::move(page));
    // The log's runs go in first, and the stable sort keeps them ahead of recorded pages of the
    // same second.
    pages.insert(pages.end(), loaded.pages.begin(), loaded.pages.end());
    std::stable_sort(pages.begin(), pages.end(),
                     [](const PageRecord& a, const PageRecord& b) { return a.started_unix < b.started_unix; });
    loaded.pages = std::move(pages);
  }
  return loaded;
}

PageSummary HistoryOfDays(const Files& files, const std::string& records_path, const std::string& log_file,
                          const PageHoursWeek& hours, const CivilDate& first, const CivilDate& last) {
  // The end is the midnight after `last`, found by day number, because adding 86400 seconds would
  // miss it on a day when the clocks change.
  const LoadedPages loaded = LoadPages(files, records_path, log_file, hours, LocalMidnight(first),
                                       LocalMidnight(DateOfDayNumber(DayNumber(last) + 1)));
  PageSummary s = SummarisePages(loaded.pages, first, last, hours);
  s.lines = loaded.lines;
  s.bad_lines = loaded.bad_lines;
  return s;
}

bool ImportEventLog(const Files& files, PageRecords& records, const std::string& log_file, const PageHoursWeek& hours) {
  const std::string log = files.resolve(log_file);
  // Asked before LogRecords runs, so a log already imported is not read through again.
  if (records.imported(log)) return false;
  return records.import(log, files.exists(log_file) ? LogRecords(files, log_file, hours, nullptr)
                                                    : std::vector<PageRecord>{});
}

CivilDate LastChangeDate(const Files& files, const std::string& name, const CivilDate& fallback) {
  struct stat st {};
  if (stat(files.resolve(name).c_str(), &st) != 0) return fallback;
  return LocalDateOf(static_cast<int64_t>(st.st_mtime)).value_or(fallback);
}

}  // namespace yakka
