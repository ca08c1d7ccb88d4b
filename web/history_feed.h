// The page history yakkaweb keeps between requests: the event log read
// incrementally (only what was appended since the last request), so a log
// of years costs its full read once per run of yakkaweb.
#pragma once

#include <string>

#include "common/files/files.h"
#include "common/history/event_log_reader.h"
#include "common/history/page_history.h"

namespace yakka {

class HistoryFeed {
 public:
  // The summary of `log_file` now; a log of another name starts afresh.
  PageSummary summary(const Files& files, const std::string& log_file, const PageHoursWeek& hours,
                      const CivilDate& last_change, const CivilDate& today, int days);

 private:
  std::string log_file_;
  EventLogReader reader_{""};
  PageHistory history_;
};

}  // namespace yakka
