// Where the history views get their pages: the page records, and the
// event log's runs for as long as no door has imported that log into them
// (a system whose doors kept no records yet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/files/files.h"
#include "common/history/page_summary.h"
#include "common/records/page_records.h"

namespace yakka {

struct LoadedPages {
  std::vector<PageRecord> pages;  // oldest first
  bool from_records = false;      // the page records were read
  bool from_log = false;          // the log's runs are among the pages
  int64_t lines = 0;              // of the log, when it was read
  int64_t bad_lines = 0;
};

// The pages started in [from_unix, until_unix). Rows that doors left
// abandoned are closed first where this program may write the records.
// Failures of the records or the log are PageRecordsErrors or FileErrors.
LoadedPages LoadPages(const Files& files, const std::string& records_path, const std::string& log_file,
                      const PageHoursWeek& hours, int64_t from_unix, int64_t until_unix);

// The summary of the pages of the days `first` to `last` (both included).
PageSummary HistoryOfDays(const Files& files, const std::string& records_path, const std::string& log_file,
                          const PageHoursWeek& hours, const CivilDate& first, const CivilDate& last);

// Imports the event log into `records` once, its runs marked approximate;
// true when this call did. A missing log imports as empty.
bool ImportEventLog(const Files& files, PageRecords& records, const std::string& log_file, const PageHoursWeek& hours);

// The local date of the file's last change; `fallback` when it has none.
CivilDate LastChangeDate(const Files& files, const std::string& name, const CivilDate& fallback);

}  // namespace yakka
