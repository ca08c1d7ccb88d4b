// The event-log reader and the page history on any bytes, read in two
// pieces (as a log grows between two looks): the same lines and counts as
// one read of the whole, and a summary of any history without a crash.
//   input: 1 byte where the log is cut (a share of 255), then the log.
#include <string>
#include <vector>

#include "common/history/event_log_reader.h"
#include "common/history/page_history.h"
#include "fuzz/fuzz_target.h"

namespace {

struct Read {
  std::vector<std::string> lines;
  int64_t bad = 0;
  yakka::PageHistory history;
};

}  // namespace

YAKKA_FUZZ_TARGET(event_log) {
  if (data.empty()) return;
  const size_t cut = static_cast<uint8_t>(data[0]) * (data.size() - 1) / 255;
  data.remove_prefix(1);
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const std::string path = yakka::fuzz::ScratchDir() + "/YAKKA.LOG";

  auto collect = [](Read& into) {
    return [&into](const yakka::LogLine& line) {
      into.lines.emplace_back(line.text);
      into.history.add(line);
    };
  };
  Read whole, pieces;
  yakka::fuzz::WriteScratch("YAKKA.LOG", data);
  yakka::EventLogReader once(path);
  once.read_new(files, collect(whole));
  whole.bad = once.bad_lines();

  yakka::fuzz::WriteScratch("YAKKA.LOG", data.substr(0, cut));
  yakka::EventLogReader twice(path);
  twice.read_new(files, collect(pieces));
  yakka::fuzz::WriteScratch("YAKKA.LOG", data);
  // The head stays the same unless the first piece was shorter than it.
  const bool restarted = twice.read_new(files, collect(pieces));
  if (!restarted) {
    FUZZ_CHECK(pieces.lines == whole.lines);
    FUZZ_CHECK(twice.bad_lines() == whole.bad);
  }
  yakka::PageHoursWeek hours;
  hours.end.fill(1440);
  const yakka::PageSummary summary = whole.history.summarise({2026, 12, 21}, {2026, 12, 21}, hours, 28);
  FUZZ_CHECK(summary.pages == static_cast<int>(whole.history.runs()));
  FUZZ_CHECK(summary.recent.size() <= yakka::PageSummary::kRecentKept);
}
