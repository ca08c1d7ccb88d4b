#include "door/line/late_reports.h"

#include <algorithm>

#include "door/line/charset_probe.h"

namespace yakka {

namespace {

constexpr uint8_t kEscape = 0x1B;

}  // namespace

void LateReportLine::fill() {
  while (taken_ >= ready_.size() && inner().has_received()) {
    ready_.clear();
    taken_ = 0;
    const uint8_t first = inner().received();
    ready_ += static_cast<char>(first);
    if (first != kEscape || missing_ <= 0) return;
    CursorReports report;
    report.feed(first);
    // When the bytes turn out to be no report, or no more are waiting, they stay in ready_: ESC [
    // A reaches the door whole.
    while (report.in_report() && inner().has_received()) {
      const uint8_t next = inner().received();
      ready_ += static_cast<char>(next);
      report.feed(next);
      if (!report.columns().empty()) {
        // A whole report: dropped, and the next character is looked at.
        --missing_;
        ready_.clear();
        break;
      }
    }
  }
}

bool LateReportLine::has_received() {
  // With no report missing, the line below answers without a byte taken
  // out of its span.
  if (taken_ >= ready_.size() && missing_ <= 0) return inner().has_received();
  fill();
  return taken_ < ready_.size();
}

std::string_view LateReportLine::waiting() {
  if (taken_ >= ready_.size() && missing_ <= 0) return inner().waiting();
  fill();
  return std::string_view(ready_).substr(std::min(taken_, ready_.size()));
}

void LateReportLine::take(size_t count) {
  if (taken_ < ready_.size()) {
    taken_ = std::min(ready_.size(), taken_ + count);
  } else if (missing_ <= 0) {
    // The same choice as in waiting(), so the count applies to the span the reader saw.
    inner().take(count);
  }
}

uint8_t LateReportLine::received() {
  fill();
  if (taken_ >= ready_.size()) return 0;
  return static_cast<uint8_t>(ready_[taken_++]);
}

}  // namespace yakka
