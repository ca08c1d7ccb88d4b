/*
 * Checks FindScroll() on pairs of screens built from text, both where rows moved up together and
 * where a change must not be taken for a scroll. Screen() and Chat() build the pictures, and one
 * table of cases feeds a single loop.
 */
#include "web/screen_scroll.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace yakka {
namespace {

// A screen with text on the rows named; the others blank.
CellBuffer Screen(const std::map<int, std::string>& rows) {
  CellBuffer b;
  for (const auto& [row, text] : rows) b.put_text(row, 1, text, 0x07);
  return b;
}

// A chat window of rows 1-24 holding lines first .. first + 23, and the
// status bar on row 25.
CellBuffer Chat(int first) {
  // Row 25 has the same text whatever `first` is, so it never counts as moved.
  std::map<int, std::string> rows{{25, "Anna Caller   Chat   Alt-K help"}};
  for (int row = 1; row <= 24; ++row) rows[row] = "line " + std::to_string(first + row - 1);
  return Screen(rows);
}

TEST(ScreenScrollTest, FindsTheLinesThatLeftTheTopOfAWindow) {
  std::map<int, std::string> header{{1, "YAKKA split chat"}, {2, "----------------"}};
  std::map<int, std::string> window_before = header, window_after = header;
  for (int row = 3; row <= 20; ++row) {
    window_before[row] = "text " + std::to_string(row);
    window_after[row] = "text " + std::to_string(row + 1);
  }
  window_after[20] = "new line";
  struct Case {
    const char* what;
    CellBuffer before, after;
    std::optional<ScreenScroll> want;
  };
  const Case cases[] = {
      {"one line in a full-screen chat", Chat(1), Chat(2), ScreenScroll{1, 1}},
      {"three lines between two screens sent", Chat(1), Chat(4), ScreenScroll{1, 3}},
      {"a window under a header that stays", Screen(window_before), Screen(window_after), ScreenScroll{3, 1}},
      {"nothing changed", Chat(1), Chat(1), std::nullopt},
      {"typing on one line", Screen({{1, "Hello"}, {2, "How are"}}), Screen({{1, "Hello"}, {2, "How are you"}}),
       std::nullopt},
      {"a screen drawn anew", Chat(1), Screen({{3, "Welcome"}, {5, "Main menu"}}), std::nullopt},
      {"a single line of text moved", Screen({{10, "only line"}}), Screen({{9, "only line"}}), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ScreenScroll> got = FindScroll(c.before, c.after);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    // Both are empty here, so there is no scroll to compare.
    if (!got) continue;
    EXPECT_EQ(got->top, c.want->top) << c.what;
    EXPECT_EQ(got->lines, c.want->lines) << c.what;
  }
}

}  // namespace
}  // namespace yakka
