/*
 * Writes text through LocalWrite on a fake console and checks cells, colours and cursor. SetUp
 * marks rows 1 to 24 with their own numbers and gives row 25 a bar in another colour, so a scroll,
 * a clear or a stray write shows as a changed mark. The tests that clear or scroll the text area
 * end with ExpectStatusBarKept.
 */
#include "door/output/local_writer.h"

#include <gtest/gtest.h>

#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class LocalWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every row marked, and a status bar in its own colour.
    for (int row = 1; row <= 24; ++row) {
      console_.screen().put_text(row, 1, "row" + std::to_string(row), 0x07);
    }
    console_.screen().put_text(25, 1, "STATUS BAR", 0x1f);
  }
  void ExpectStatusBarKept() {
    EXPECT_EQ(console_.screen().row_text(25).substr(0, 10), "STATUS BAR");
    EXPECT_EQ(console_.screen().at(25, 1).attr, 0x1f);
  }
  std::string Row(int row) { return console_.screen().row_text(row); }
  std::string Start(int row, size_t n) { return Row(row).substr(0, n); }

  test::FakeConsole console_;
};

TEST_F(LocalWriterTest, ClearsInTheMiddleKeepRowTwentyFive) {
  for (const char* clear : {"\f", "\x1b[2J"}) {
    // The framework has already called this once. The second round needs it again, because the
    // first clear wiped the row marks.
    SetUp();
    console_.ansi().set_attr(0x1e);
    console_.screen().set_cursor(10, 5);
    LocalWrite(console_, std::string("before") + clear + "after");
    EXPECT_EQ(Start(1, 6), "after ") << "cursor homed after the clear";
    EXPECT_EQ(Row(10), std::string(80, ' ')) << "text before the clear is gone";
    EXPECT_EQ(console_.screen().at(24, 80).attr, 0x1e) << "blanks in the current colour";
    EXPECT_EQ(console_.screen().cursor_row(), 1);
    EXPECT_EQ(console_.screen().cursor_col(), 6);
    ExpectStatusBarKept();
  }
}

TEST_F(LocalWriterTest, LineEndOnRowTwentyFourScrollsTextAreaOnly) {
  // Only this cell has colour 0x4e, so finding it on row 24 afterwards shows where the scroll took
  // its fill colour from.
  console_.screen().put_text(1, 1, "X", 0x4e);
  console_.screen().set_cursor(24, 6);
  LocalWrite(console_, "last\r\nnext");
  // The text began at column 6, right after the mark row24, and the scroll carried both up one
  // row.
  EXPECT_EQ(Start(23, 9), "row24last");
  EXPECT_EQ(Start(24, 5), "next ");
  EXPECT_EQ(Start(1, 4), "row2");
  EXPECT_EQ(console_.screen().at(24, 10).attr, 0x4e) << "new line in the colour of row 1, column 1";
  EXPECT_EQ(console_.screen().cursor_row(), 24);
  EXPECT_EQ(console_.screen().cursor_col(), 5);
  ExpectStatusBarKept();
}

TEST_F(LocalWriterTest, LineEndsAboveRowTwentyFourMoveDown) {
  console_.screen().set_cursor(3, 1);
  // Line feeds right after a CR are skipped, however many; a lone one is not.
  LocalWrite(console_, "a\r\n\n\nb\nc");
  // Only the first letter of the mark row3 is overwritten; a line end does not blank the rest of
  // its row.
  EXPECT_EQ(Start(3, 5), "aow3 ");
  EXPECT_EQ(Start(4, 2), "bo");
  EXPECT_EQ(Start(5, 3), "rcw") << "the lone LF moved down but kept the column";
}

TEST_F(LocalWriterTest, WrappedLineOntoRowTwentyFourNeverReachesTheStatusBar) {
  console_.screen().set_cursor(23, 1);
  // Eighty characters fill row 23 and wrap the cursor onto row 24, so the line end scrolls instead
  // of moving down: the signs go to row 22 and the tail lands on row 24.
  LocalWrite(console_, std::string(80, '=') + "\r\n" + "tail");
  EXPECT_EQ(Start(22, 3), "===");
  EXPECT_EQ(Start(24, 4), "tail");
  ExpectStatusBarKept();
}

TEST_F(LocalWriterTest, CodeTwoFiftyFiveShowsAsBlank) {
  console_.screen().set_cursor(2, 1);
  // The literal is in two pieces because a b right after \xff would be read as another hex digit.
  LocalWrite(console_, "a\xff" "b");
  EXPECT_EQ(Start(2, 4), "a b2");
}

}  // namespace
}  // namespace yakka
