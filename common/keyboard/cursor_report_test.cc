/*
 * Runs one table of inputs through MatchCursorReport and compares all four result fields for each.
 * The table covers whole reports, reports cut off at different points, and input that cannot be a
 * report.
 */
#include "common/keyboard/cursor_report.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

using Kind = CursorReportMatch::Kind;

TEST(MatchCursorReport, WholePartialOrNone) {
  const struct {
    const char* bytes;
    Kind kind;
    // Bytes of the report alone: the second case expects 6, leaving the typed xyz uncounted.
    // Length, row and column stay 0 unless the match is whole, even where digits were already
    // read, as in the partial case with 24.
    size_t length;
    int row, column;
  } cases[] = {
      {"\x1b[12;34R", Kind::kWhole, 8, 12, 34},
      {"\x1b[1;1Rxyz", Kind::kWhole, 6, 1, 1},
      {"\x1b", Kind::kPartial, 0, 0, 0},
      {"\x1b[", Kind::kPartial, 0, 0, 0},
      {"\x1b[24", Kind::kPartial, 0, 0, 0},
      {"\x1b[24;", Kind::kPartial, 0, 0, 0},
      {"\x1b[24;8", Kind::kPartial, 0, 0, 0},
      {"", Kind::kNone, 0, 0, 0},
      {"z\x1b[1;1R", Kind::kNone, 0, 0, 0},
      {"\x1bOP", Kind::kNone, 0, 0, 0},      // F1
      {"\x1b[A", Kind::kNone, 0, 0, 0},      // an arrow
      {"\x1b[15~", Kind::kNone, 0, 0, 0},    // F5
      {"\x1b[;5R", Kind::kNone, 0, 0, 0},    // no row
      {"\x1b[5;R", Kind::kNone, 0, 0, 0},    // no column
      {"\x1b[1;2;3R", Kind::kNone, 0, 0, 0},
      {"\x1b[123456;1R", Kind::kNone, 0, 0, 0},  // no screen is that big
  };
  for (const auto& c : cases) {
    const CursorReportMatch m = MatchCursorReport(c.bytes);
    EXPECT_EQ(m.kind, c.kind) << c.bytes + 1;
    EXPECT_EQ(m.length, c.length) << c.bytes + 1;
    EXPECT_EQ(m.row, c.row) << c.bytes + 1;
    EXPECT_EQ(m.column, c.column) << c.bytes + 1;
  }
}

}  // namespace
}  // namespace yakka
