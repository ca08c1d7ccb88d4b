// The terminal's answer to a cursor position request, ESC [ row ; column R,
// told from typed keys at the start of what the terminal sent.
#pragma once

#include <cstddef>
#include <string_view>

namespace yakka {

struct CursorReportMatch {
  enum class Kind {
    kNone,     // no report starts here
    kPartial,  // the start of one; the rest has not come yet
    kWhole,
  };
  Kind kind = Kind::kNone;
  size_t length = 0;  // bytes of a whole report
  int row = 0;
  int column = 0;
};

CursorReportMatch MatchCursorReport(std::string_view bytes);

}  // namespace yakka
