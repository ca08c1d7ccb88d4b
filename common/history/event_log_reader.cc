#include "common/history/event_log_reader.h"

#include <algorithm>
#include <optional>

namespace yakka {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kHeadBytes = 64;
// A line longer than this is not one of the door's; it is skipped in
// pieces rather than held whole.
constexpr size_t kLongestLine = 64 * 1024;

int Digits(std::string_view s, size_t at) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

bool ParseLogLine(std::string_view line, LogLine* out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // "+ hh:mm:ss  " is 12 bytes; the event after it may be empty.
  if (line.size() < 12 || line[0] != '+' || line[1] != ' ' || line[4] != ':' || line[7] != ':' ||
      line[10] != ' ' || line[11] != ' ')
    return false;
  const int h = Digits(line, 2), m = Digits(line, 5), s = Digits(line, 8);
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  out->seconds = h * 3600 + m * 60 + s;
  out->text = line.substr(12);
  return true;
}

bool EventLogReader::read_new(const Files& files, const std::function<void(const LogLine&)>& line) {
  const std::optional<int64_t> length = files.size(path_);
  if (!length) {
    const bool restarted = offset_ > 0;
    *this = EventLogReader(path_);
    return restarted;
  }
  const int64_t size = *length;
  bool restarted = false;
  if (size < offset_ || (offset_ > 0 && files.read_at(path_, 0, head_.size()) != head_)) {
    offset_ = 0;
    bad_lines_ = 0;
    lines_ = 0;
    restarted = true;
  }
  if (offset_ == 0) head_ = files.read_at(path_, 0, kHeadBytes);
  std::string carry;
  while (offset_ + static_cast<int64_t>(carry.size()) < size) {
    const int64_t at = offset_ + static_cast<int64_t>(carry.size());
    std::string chunk = carry + files.read_at(path_, at, static_cast<size_t>(std::min<int64_t>(size - at, kChunk)));
    if (chunk.size() == carry.size()) break;  // the file shrank while read
    size_t begin = 0;
    for (size_t nl = chunk.find('\n'); nl != std::string::npos; nl = chunk.find('\n', begin)) {
      const std::string_view text(chunk.data() + begin, nl - begin);
      LogLine parsed;
      ++lines_;
      if (text.size() <= kLongestLine && ParseLogLine(text, &parsed)) {
        line(parsed);
      } else {
        ++bad_lines_;
      }
      begin = nl + 1;
    }
    offset_ += static_cast<int64_t>(begin);
    carry = chunk.substr(begin);
    if (carry.size() > kLongestLine) {
      // Far too long for a line of the door: count it once, skip to its end.
      offset_ += static_cast<int64_t>(carry.size());
      carry.clear();
      ++lines_;
      ++bad_lines_;
      while (offset_ < size) {
        std::string more = files.read_at(path_, offset_, static_cast<size_t>(std::min<int64_t>(size - offset_, kChunk)));
        if (more.empty()) break;
        const size_t nl = more.find('\n');
        if (nl != std::string::npos) {
          offset_ += static_cast<int64_t>(nl + 1);
          break;
        }
        offset_ += static_cast<int64_t>(more.size());
      }
    }
  }
  // A last line without its line end is being written: it waits.
  return restarted;
}

}  // namespace yakka
