#include "door/line/charset_probe.h"

#include <poll.h>

#include "common/clock.h"
#include "common/keyboard/cursor_report.h"
#include "door/line/late_reports.h"
#include "door/line/utf8_input_sniff.h"

namespace yakka {

void CursorReports::feed(uint8_t byte) {
  if (pending_.empty() && byte != 0x1B) return;
  pending_ += static_cast<char>(byte);
  while (!pending_.empty()) {
    const CursorReportMatch match = MatchCursorReport(pending_);
    if (match.kind == CursorReportMatch::Kind::kPartial) return;
    if (match.kind == CursorReportMatch::Kind::kWhole) {
      columns_.push_back(match.column);
      pending_.clear();
      return;
    }
    // No report after all: one may still start at a later ESC.
    const size_t next = pending_.find('\x1b', 1);
    pending_ = next == std::string::npos ? std::string() : pending_.substr(next);
  }
}

Charset CharsetFromColumns(const std::vector<int>& columns) {
  // Columns 1 and 2 mean UTF-8, 1 and 3 mean CP437; fewer than two reports also count as CP437.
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
    // Set before the ANSI test, so a caller who is not probed also gets the wrapper that watches
    // the typing.
    charset = Charset::kCp437;
    if (ansi) {
      const ProbeResult probe = ProbeCharset(*line, wait_ms);
      charset = probe.charset;
      // Goes on first and so sits closest to the terminal, beneath the wrapper added below.
      if (probe.missing_reports > 0) line = std::make_unique<LateReportLine>(std::move(line), probe.missing_reports);
    }
    // A CP437 screen may still come with UTF-8 typing (a host that
    // transcodes the door's output only): the caller's keys tell.
    if (charset == Charset::kCp437) return std::make_unique<Utf8InputSniffLine>(std::move(line));
  }
  if (charset == Charset::kUtf8) return std::make_unique<Utf8Line>(std::move(line));
  if (charset == Charset::kUtf8Input) return std::make_unique<Utf8Line>(std::move(line), false);
  // Only a charset set to CP437 outright gets here; auto has always added a wrapper by now.
  return line;
}

}  // namespace yakka
