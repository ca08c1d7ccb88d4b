/*
 * Builds log lines and appends them: LogValue() makes outside text printable, FormatLogLine() adds
 * the time, and write() sends the result to the file or standard error. write() does not escape
 * its text, so callers must pass foreign values through LogValue() first.
 */
#include "web/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace yakka {

std::string LogValue(std::string_view text, size_t max_length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so a literal \x0A in the text becomes \x5Cx0A and cannot
    // be taken for an escaped line feed.
    if (b < 0x20 || b >= 0x7F || b == '\\') {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
    // Checked only after a whole escape, so a limit of 60 can give 63 characters before the dots.
    if (out.size() >= max_length) {
      out += "...";
      break;
    }
  }
  return out;
}

std::string FormatLogLine(const LocalTime& time, std::string_view text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", time.year % 10000, time.month % 100,
                time.day % 100, time.hour % 100, time.minute % 100, time.second % 100);
  std::string line = "+ ";
  line += stamp;
  line += "  ";
  line += text;
  line += "\r\n";
  return line;
}

bool RequestLog::write(std::string_view text) const {
  std::string line = FormatLogLine(clock_.now(), text);
  int fd = STDERR_FILENO;
  if (!path_.empty()) {
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0) return false;
  }
  // One write a line with O_APPEND keeps lines of other writers whole.
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (!path_.empty()) ::close(fd);
  // A partial write counts as a failure too.
  return n == static_cast<ssize_t>(line.size());
}

}  // namespace yakka
