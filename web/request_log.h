// yakkaweb's log, in the door's style with the date a service's log needs:
// one line "+ yyyy-mm-ddThh:mm:ss  text" (local time) a request or event,
// appended to the log file (or standard error). The file is opened by
// name for every line, so a log moved away by a rotation is followed at
// the next line, with no signal needed. Values
// from the browser are made one printable line first, so nobody can forge
// a log line with a CR or LF in a path or a name.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"

namespace yakka {

// Control bytes and bytes past ASCII become "\xNN"; long values are cut.
std::string LogValue(std::string_view text, size_t max_length = 200);

// "+ yyyy-mm-ddThh:mm:ss  text" with the door's CR LF line end.
std::string FormatLogLine(const LocalTime& time, std::string_view text);

class RequestLog {
 public:
  // An empty path logs to standard error.
  RequestLog(std::string path, const Clock& clock) : path_(std::move(path)), clock_(clock) {}
  // False when the line could not be written (it is then lost, the
  // request is still served).
  bool write(std::string_view text) const;

 private:
  std::string path_;
  const Clock& clock_;
};

}  // namespace yakka
