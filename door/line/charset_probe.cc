#include "door/line/charset_probe.h"

#include <poll.h>


#include "common/clock.h"
#include "door/line/late_reports.h"
#include "door/line/utf8_input_sniff.h"

namespace yakka {

namespace {

// Longer numbers are no position report of an 80 x 25 screen, nor of any.
constexpr int kMaxDigits = 5;

}  // namespace

void CursorReports::feed(uint8_t byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case State::kText:
      if (byte == 0x1B) state_ = State::kEscape;
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kRow;
        row_digits_ = 0;
      } else {
        state_ = byte == 0x1B ? State::kEscape : State::kText;
      }
      return;
    case State::kRow:
      if (digit && row_digits_ < kMaxDigits) {
        ++row_digits_;
      } else if (byte == ';' && row_digits_ > 0) {
        state_ = State::kColumn;
        column_ = column_digits_ = 0;
      } else {
        state_ = byte == 0x1B ? State::kEscape : State::kText;
      }
      return;
    case State::kColumn:
      if (digit && column_digits_ < kMaxDigits) {
        column_ = column_ * 10 + (byte - '0');
        ++column_digits_;
      } else if (byte == 'R' && column_digits_ > 0) {
        columns_.push_back(column_);
        state_ = State::kText;
      } else {
        state_ = byte == 0x1B ? State::kEscape : State::kText;
      }
      return;
  }
}

Charset CharsetFromColumns(const std::vector<int>& columns) {
  if (columns.size() >= 2 && columns[1] - columns[0] == 1) return Charset::kUtf8;
  return Charset::kCp437;
}

ProbeResult ProbeCharset(Line& line, int wait_ms) {
  line.send(kProbeQuestion);
  CursorReports reports;
  int64_t deadline = MonotonicMs() + wait_ms;
  bool extended = false;
  while (reports.columns().size() < 2) {
    while (line.has_received()) reports.feed(line.received());
    if (reports.columns().size() >= 2) break;
    int64_t left = deadline - MonotonicMs();
    if (left <= 0 && reports.in_report() && !extended) {
      // An answer cut in two by the deadline gets its rest, so that no half
      // of it is left for the door to take as typing.
      deadline += wait_ms;
      extended = true;
      left = wait_ms;
    }
    if (left <= 0 || line.poll_fd() < 0) break;
    pollfd p{line.poll_fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !line.has_received()) break;
  }
  line.send(kProbeWipe);
  const int answered = static_cast<int>(reports.columns().size());
  return ProbeResult{CharsetFromColumns(reports.columns()), answered < 2 ? 2 - answered : 0};
}

std::unique_ptr<Line> ApplyCharset(Charset charset, std::unique_ptr<Line> line, bool ansi,
                                   int wait_ms) {
  if (charset == Charset::kAuto) {
    charset = Charset::kCp437;
    if (ansi) {
      const ProbeResult probe = ProbeCharset(*line, wait_ms);
      charset = probe.charset;
      if (probe.missing_reports > 0) line = std::make_unique<LateReportLine>(std::move(line), probe.missing_reports);
    }
    // A CP437 screen may still come with UTF-8 typing (a host that
    // transcodes the door's output only): the caller's keys tell.
    if (charset == Charset::kCp437) return std::make_unique<Utf8InputSniffLine>(std::move(line));
  }
  if (charset == Charset::kUtf8) return std::make_unique<Utf8Line>(std::move(line));
  if (charset == Charset::kUtf8Input) return std::make_unique<Utf8Line>(std::move(line), false);
  return line;
}

}  // namespace yakka
