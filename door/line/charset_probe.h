// Telling a UTF-8 terminal from a CP437 one: the door asks for the cursor
// position before and after a two-byte UTF-8 character. A UTF-8 terminal
// moves one column, one that takes bytes as characters moves two. The
// answers are read here, so none reaches the reason or the chat.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/line/line.h"
#include "door/line/line_charset.h"

namespace yakka {

// How long the caller's terminal has to answer before it counts as CP437.
inline constexpr int kProbeWaitMs = 1000;

// Cursor position reports, ESC [ row ; column R, picked out of the bytes a
// terminal sends; everything else is passed over.
class CursorReports {
 public:
  void feed(uint8_t byte);
  const std::vector<int>& columns() const { return columns_; }
  bool in_report() const { return !pending_.empty(); }

 private:
  std::string pending_;  // the start of a report, from its ESC; never longer than one
  std::vector<int> columns_;
};

// The bytes that ask: from column 1 of the current row, so the character
// cannot wrap, a report, "é" in UTF-8, a report.
inline constexpr std::string_view kProbeQuestion = "\r\x1b[6n\xC3\xA9\x1b[6n";
// Wipes the probe's character off again.
inline constexpr std::string_view kProbeWipe = "\r\x1b[K";

// UTF-8 when the two reports are one column apart, else CP437.
Charset CharsetFromColumns(const std::vector<int>& columns);

struct ProbeResult {
  Charset charset = Charset::kCp437;
  int missing_reports = 0;  // answers not come (yet) when the wait ended
};

// Asks the terminal on `line` and waits up to `wait_ms` for both answers
// (a little longer for one that has begun to arrive). What the caller typed
// meanwhile is dropped with the answers.
ProbeResult ProbeCharset(Line& line, int wait_ms = kProbeWaitMs);

// The line as the door speaks it: `line` itself for CP437, wrapped for
// UTF-8 and for UTF-8 typing only; auto probes an ANSI caller and takes a
// caller without ANSI as CP437, and answers still missing are kept out of
// the caller's typing should they come late. A caller auto takes as CP437
// is still read as UTF-8 once its typing shows UTF-8.
std::unique_ptr<Line> ApplyCharset(Charset charset, std::unique_ptr<Line> line, bool ansi,
                                   int wait_ms = kProbeWaitMs);

}  // namespace yakka
