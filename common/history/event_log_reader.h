// Reads the door's event log ("+ hh:mm:ss  text" lines, shared by all
// nodes) a piece at a time: each call reads only what was appended since
// the one before, so a log of years costs its full read once. A line that
// is not of that form is skipped and counted. A log that shrank or whose
// first bytes changed (rotated, replaced) is read again from its start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/files/files.h"

namespace yakka {

struct LogLine {
  int seconds = 0;        // time of day, 0 to 86399
  std::string_view text;  // the event, valid during the call only
};

// One line without its line end; false for a line of another form.
bool ParseLogLine(std::string_view line, LogLine* out);

class EventLogReader {
 public:
  explicit EventLogReader(std::string path) : path_(std::move(path)) {}

  // Hands every whole new line to `line`, in order. True when the log was
  // read again from its start; `restarting` is called before its first
  // line, for the caller to drop what it built from the old one. A missing
  // log reads as empty. Failures are FileErrors.
  bool read_new(const Files& files, const std::function<void(const LogLine&)>& line,
                const std::function<void()>& restarting = {});

  int64_t bad_lines() const { return bad_lines_; }
  int64_t lines() const { return lines_; }

 private:
  std::string path_;
  int64_t offset_ = 0;   // up to the end of the last whole line read
  std::string head_;     // the log's first bytes, to notice a new file
  int64_t bad_lines_ = 0;
  int64_t lines_ = 0;
};

}  // namespace yakka
