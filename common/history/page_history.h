// The pages in the event log, run by run, as approximate page records: for
// importing a log into the records, and for the history of a system whose
// doors kept no records yet.
//
// The log has times but no dates. Days are counted back from the log's
// last change: a line stamped more than a minute before the line above it
// starts a new day (a minute, because two nodes may append out of order by
// a few seconds). A day with no line at all cannot be seen, so pages a
// quiet week apart may be counted as one day apart: the dates are an
// estimate, exact for logs with a page on most days.
//
// The door logs no line when a page is answered or refused for the hours,
// so those are told apart by the page hours: a run with no outcome line
// inside the hours is answered, outside them refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/history/civil_date.h"
#include "common/history/event_log_reader.h"
#include "common/history/page_summary.h"
#include "common/records/page_record.h"

namespace yakka {

class PageHistory {
 public:
  void add(const LogLine& line);
  void clear() { *this = PageHistory(); }

  // Every run as an approximate page record, oldest first; `last_change`
  // is the date of the log's last line.
  std::vector<PageRecord> records(const CivilDate& last_change, const PageHoursWeek& hours) const;
  // The summary of those records over the `days` up to `today`.
  PageSummary summarise(const CivilDate& last_change, const CivilDate& today, const PageHoursWeek& hours,
                        int days) const;
  size_t runs() const { return runs_.size(); }

 private:
  enum class Logged : uint8_t { kNothing, kNoResponse, kAborted, kPageLimit, kIgnored, kUnreachable };
  struct Run {
    int32_t day = 0;     // counted from the log's first line
    int32_t start = 0;   // seconds of the "detected" line
    int32_t end = -1;    // seconds of "YAKKA Finished"; -1 while open
    int32_t reason_at = -1;
    Logged logged = Logged::kNothing;
    bool message = false;
    std::string caller, reason;  // CP437, as logged
  };
  PageOutcome outcome_of(const Run& run, int weekday, const PageHoursWeek& hours) const;

  std::vector<Run> runs_;
  int32_t day_ = 0;
  int last_seconds_ = -1;
  bool open_ = false;
};

}  // namespace yakka
