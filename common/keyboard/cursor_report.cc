/*
 * Matches a cursor report byte by byte from the start of the input. It keeps no state, so after a
 * partial match the caller can ask again with more bytes.
 */
#include "common/keyboard/cursor_report.h"

namespace yakka {
namespace {

// A row or a column has at most this many digits.
constexpr size_t kMaxDigits = 5;

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CursorReportMatch MatchCursorReport(std::string_view bytes) {
  using Kind = CursorReportMatch::Kind;
  CursorReportMatch match;
  if (bytes.empty() || bytes[0] != '\x1b') return match;
  if (bytes.size() == 1) {
    match.kind = Kind::kPartial;
    return match;
  }
  if (bytes[1] != '[') return match;
  int numbers[2] = {0, 0};
  size_t at = 2;
  for (int n = 0; n < 2; ++n) {
    size_t digits = 0;
    for (; at < bytes.size() && Digit(bytes[at]); ++at) {
      // The sixth digit ends the match, which also keeps each number at 99999 or less, so the int
      // cannot overflow.
      if (++digits > kMaxDigits) return match;
      numbers[n] = numbers[n] * 10 + (bytes[at] - '0');
    }
    // Must come before the checks below: input ending right after the semicolon is partial, not a
    // missing column, and bytes[at] would be out of range.
    if (at == bytes.size()) {
      match.kind = Kind::kPartial;
      return match;
    }
    if (digits == 0) return match;
    const char end = n == 0 ? ';' : 'R';
    if (bytes[at] != end) return match;
    ++at;
  }
  match.kind = Kind::kWhole;
  match.length = at;
  match.row = numbers[0];
  match.column = numbers[1];
  return match;
}

}  // namespace yakka
