#include "door/output/ansi_sequences.h"

#include <gtest/gtest.h>

#include "common/host/formatters.h"

namespace yakka {
namespace {

TEST(ColourSequence, BrightAndBlinkBitsAndPcToAnsiOrder) {
  struct Case {
    int fg, bg;
    const char* expected;
  } cases[] = {
      {14, 0, "\x1b[0;1;33;40m"},
      {7, 0, "\x1b[0;37;40m"},
      {30, 1, "\x1b[0;1;5;33;44m"},  // blinking yellow on blue
      {28, 1, "\x1b[0;1;5;31;44m"},  // 28 AND 7 is 4, red
      {1, 4, "\x1b[0;34;41m"},   // blue on red: the PC and ANSI orders differ
      {16, 7, "\x1b[0;5;30;47m"},
      {3, 14, "\x1b[0;36;43m"},  // only the low three bits of a background count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourSequence(true, c.fg, c.bg), c.expected) << c.fg << " on " << c.bg;
    EXPECT_EQ(ColourSequence(false, c.fg, c.bg), "") << "plain text without ANSI";
  }
}

TEST(CursorSequence, RowFirstWithoutBlanks) {
  EXPECT_EQ(CursorSequence(1, 1), "\x1b[1;1H");
  EXPECT_EQ(CursorSequence(79, 24), "\x1b[24;79H");
}

TEST(Formatters, AbbreviationsAndPadding) {
  EXPECT_EQ(MonthAbbreviation(1), "Jan");
  EXPECT_EQ(MonthAbbreviation(12), "Dec");
  EXPECT_EQ(MonthAbbreviation(0), "");
  EXPECT_EQ(MonthAbbreviation(13), "");
  EXPECT_EQ(WeekdayAbbreviation(1), "Sun");
  EXPECT_EQ(WeekdayAbbreviation(5), "Thu");
  EXPECT_EQ(WeekdayAbbreviation(8), "");
  EXPECT_EQ(ZeroPadded(2, 7), "07");
  EXPECT_EQ(ZeroPadded(4, 1991), "1991");
  EXPECT_EQ(ZeroPadded(2, 123), "123") << "too wide: given unpadded, never cut";
  EXPECT_EQ(ZeroPadded(0, 5), "5");
}

}  // namespace
}  // namespace yakka
