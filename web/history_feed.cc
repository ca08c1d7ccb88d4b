#include "web/history_feed.h"

namespace yakka {

PageSummary HistoryFeed::summary(const Files& files, const std::string& log_file, const PageHoursWeek& hours,
                                 const CivilDate& last_change, const CivilDate& today, int days) {
  if (log_file != log_file_) {
    log_file_ = log_file;
    reader_ = EventLogReader(log_file);
    history_.clear();
  }
  // A log read again from its start (rotated, replaced) drops what was
  // built from the old one first.
  reader_.read_new(files, [this](const LogLine& line) { history_.add(line); }, [this] { history_.clear(); });
  PageSummary s = history_.summarise(last_change, today, hours, days);
  s.lines = reader_.lines();
  s.bad_lines = reader_.bad_lines();
  return s;
}

}  // namespace yakka
