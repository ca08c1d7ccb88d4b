#include "door/output/ansi_sequences.h"

#include <gtest/gtest.h>

#include "common/host/formatters.h"
#include "common/screen/cell_buffer.h"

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

// The local screen takes the door's own colours without the interpreter:
// every one must read back as the attribute it selects, and nothing else
// may pass for one.
TEST(ReadColourSequence, ReadsBackEveryColourTheDoorMakesAndNothingElse) {
  for (int fg = 0; fg < 32; ++fg) {
    for (int bg = 0; bg < 16; ++bg) {
      const std::string seq = ColourSequence(true, fg, bg);
      const std::optional<ColourSequenceRead> read = ReadColourSequence(seq + "text");
      ASSERT_TRUE(read) << seq;
      EXPECT_EQ(read->attr, MakeAttr(fg, bg)) << fg << " on " << bg;
      EXPECT_EQ(read->length, seq.size());
    }
  }
  for (const char* other : {"", "text", "\x1b[0;1;33;40", "\x1b[0;33;48m", "\x1b[0;38;40m", "\x1b[1;33;40m",
                            "\x1b[0;5;1;33;40m", "\x1b[0;33m", "\x1b[0;1;33;40H", "\x1b[2J"}) {
    EXPECT_FALSE(ReadColourSequence(other)) << other;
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
