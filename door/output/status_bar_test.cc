/*
 * Draws the bar on a fake console and reads row 25 back, checking its characters, its attributes
 * and what the drawing leaves behind. The tests adjust the fixture's caller or run state where
 * they need to, then draw. Expected rows are padded to 52 and 79, the widths of the caller's half
 * and of the whole bar.
 */
#include "door/output/status_bar.h"

#include <gtest/gtest.h>

#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class StatusBarTest : public ::testing::Test {
 protected:
  StatusBarTest() {
    state_.caller.full_name = "Joe Caller";
    state_.caller.city = "Utrecht";
    // 75 minutes less the 15 used give the 60 the bar shows.
    state_.caller.time_total = 75;
    state_.caller.minutes_used = 15;
    state_.run.baud = 2400;
    now_.hour = 9;
    now_.minute = 5;
    // A marker just past the bar's 79 columns: a write that reached column 80 would replace it.
    console_.screen().put_text(25, 80, "#", 0x07);
  }
  std::string Row25() { return console_.screen().row_text(25); }

  DoorState state_;
  LocalTime now_;
  test::FakeConsole console_;
};

TEST_F(StatusBarTest, CallerHalfClockAndMinutes) {
  // The cursor and the colour are treated differently: the cursor must come back to row 7, column
  // 12, while 0x1e is not restored but replaced by 0x07.
  console_.screen().set_cursor(7, 12);
  console_.ansi().set_attr(0x1e);
  DrawStatusBar(console_, state_, now_);
  std::string expected = " Joe Caller from Utrecht at 2400 Baud";
  expected.resize(52, ' ');
  expected += "[09:05]   60 Minutes Left";
  expected.resize(79, ' ');
  EXPECT_EQ(Row25(), expected + "#") << "column 80 is never written";
  EXPECT_EQ(console_.screen().at(25, 1).attr, 0x1f);
  EXPECT_EQ(console_.screen().at(25, 56).attr, 0x9f) << "the colon blinks";
  EXPECT_EQ(console_.screen().at(25, 57).attr, 0x1f);
  EXPECT_EQ(console_.screen().cursor_row(), 7);
  EXPECT_EQ(console_.screen().cursor_col(), 12);
  EXPECT_EQ(console_.ansi().attr(), 0x07) << "local colour ends as 7 on 0";
}

TEST_F(StatusBarTest, NoCityNoDoubledBlankAndTheClockStaysPut) {
  state_.caller.city = "";
  DrawStatusBar(console_, state_, now_);
  const std::string row = Row25();
  std::string expected = " Joe Caller at 2400 Baud";
  expected.resize(52, ' ');
  EXPECT_EQ(row.substr(0, 52), expected);
  EXPECT_EQ(row.substr(52, 7), "[09:05]") << "column 53";
}

TEST_F(StatusBarTest, LongNameAndCityAreCutSoTheClockStaysPut) {
  state_.caller.full_name = std::string(35, 'N');
  state_.caller.city = std::string(25, 'C');
  DrawStatusBar(console_, state_, now_);
  const std::string row = Row25();
  // The leading blank, 35 letters and the 6 characters of " from " leave 9 of the 51 for the city,
  // so its other 16 letters and the baud text are cut.
  EXPECT_EQ(row.substr(0, 51), " " + std::string(35, 'N') + " from " + std::string(9, 'C'));
  EXPECT_EQ(row[51], ' ');
  EXPECT_EQ(row[52], '[') << "column 53";
  EXPECT_EQ(row[55], ':') << "column 56";
  EXPECT_EQ(console_.screen().at(25, 56).attr, 0x9f);
}

TEST_F(StatusBarTest, PagingOffShowsOnlyTheNotice) {
  state_.run.paging_off = true;
  DrawStatusBar(console_, state_, now_);
  std::string expected = std::string(28, ' ') + "- PAGING IS TURNED OFF -";
  expected.resize(79, ' ');
  EXPECT_EQ(Row25(), expected + "#");
  EXPECT_EQ(console_.screen().at(25, 56).attr, 0x1f) << "no blinking colon";
}

TEST_F(StatusBarTest, MonochromeIgnoresTheBarColours) {
  state_.run.colour_display = false;
  state_.settings.bar = {14, 4};
  DrawStatusBar(console_, state_, now_);
  EXPECT_EQ(console_.screen().at(25, 1).attr, 0x70);
  // Blink is the attribute's top bit: 0x70, black on white, becomes 0xf0.
  EXPECT_EQ(console_.screen().at(25, 56).attr, 0xf0);
  state_.run.paging_off = true;
  DrawStatusBar(console_, state_, now_);
  EXPECT_EQ(console_.screen().at(25, 30).attr, 0xf0) << "blinking black on white";
}

}  // namespace
}  // namespace yakka
