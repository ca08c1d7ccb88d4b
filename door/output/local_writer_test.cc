#include "door/output/local_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Text and the door's own colours go onto the cells without the ANSI
// interpreter, the rest through it: either way the screen must end up as
// the interpreter alone draws it (with the last row above the status bar),
// whatever the texts' pieces are and wherever a sequence is cut.
TEST_F(LocalWriterTest, DrawsWhatTheInterpreterDraws) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // one LocalWrite each
    int row = 5, col = 1;             // where the cursor starts
  };
  const Case cases[] = {
      {"door colours of every shape",
       {"\x1b[0;1;33;40mbright \x1b[0;5;30;47mblink \x1b[0;1;5;31;44mboth \x1b[0;34;41mplain"}},
      {"a colour cut across two texts", {"a\x1b[0;1;3", "6;42mb", "\x1b[0;1;", "5;37;40m"}},
      {"colours the door never makes", {"\x1b[0;38;40mx\x1b[1;33;44my\x1b[0;1;33mz\x1b[7mrev\x1b[0;1;33;40mdoor"}},
      {"a door colour inside a caller's open sequence", {"\x1b[5", "\x1b[0;1;33;40mafter", "\x1b]title", "\x1b[0;32;40mok"}},
      {"bytes above 126 end a sequence and are drawn", {"\x1b[3\x80text\x1b[\xfe"}},
      {"controls among the text", {"ab\bc\td\ae\nf\x0b\x01g"}},
      {"cursor moves and clears the caller sends", {"\x1b[10;70Htext\x1b[2Kx\x1b[Ay\x1b[s\x1b[99;99Hz\x1b[uw"}},
      {"wrapping off row 24 scrolls above the status bar",
       {std::string(150, 'w'), "\x1b[0;1;32;40m" + std::string(90, 'g')}, 24, 70},
      {"from below the last row", {"below the text area"}, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    test::FakeConsole interpreted;
    interpreted.screen().restore(console_.screen().save());
    int bells = 0, interpreted_bells = 0;
    console_.ansi().on_bell([&] { ++bells; });
    interpreted.ansi().on_bell([&] { ++interpreted_bells; });
    for (test::FakeConsole* console : {&console_, &interpreted}) {
      console->ansi().set_attr(0x07);
      console->screen().set_cursor(c.row, c.col);
      console->ansi().end_sequence();
    }
    for (const std::string& piece : c.pieces) {
      LocalWrite(console_, piece);
      interpreted.ansi().set_last_row(24);
      interpreted.write(piece);
      interpreted.ansi().set_last_row(25);
    }
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(console_.screen().at(row, col), interpreted.screen().at(row, col)) << row << "," << col;
      }
    }
    EXPECT_EQ(console_.screen().cursor_row(), interpreted.screen().cursor_row());
    EXPECT_EQ(console_.screen().cursor_col(), interpreted.screen().cursor_col());
    EXPECT_EQ(console_.ansi().attr(), interpreted.ansi().attr());
    EXPECT_EQ(console_.ansi().in_text(), interpreted.ansi().in_text());
    EXPECT_EQ(bells, interpreted_bells);
    ExpectStatusBarKept();
  }
}

// What a caller left open is given up at her line end; a colour the door
// set before it still holds on the next line.
TEST_F(LocalWriterTest, LineEndGivesUpAnOpenSequence) {
  console_.screen().set_cursor(3, 1);
  LocalWrite(console_, "\x1b[0;1;33;40mhi\x1b[12\r\nnext");
  EXPECT_EQ(Start(3, 4), "hiw3") << "the open sequence drew nothing";
  EXPECT_EQ(Start(4, 5), "next ") << "the next line is drawn, not taken for parameters";
  EXPECT_EQ(console_.screen().at(4, 1).attr, 0x0e);
}

TEST_F(LocalWriterTest, CodeTwoFiftyFiveShowsAsBlank) {
  console_.screen().set_cursor(2, 1);
  // The literal is in two pieces because a b right after \xff would be read as another hex digit.
  LocalWrite(console_, "a\xff" "b");
  EXPECT_EQ(Start(2, 4), "a b2");
}

}  // namespace
}  // namespace yakka
