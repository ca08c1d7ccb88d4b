/*
 * Checks the caller window and the help screen by reading back the text and colours of the local
 * screen's cells. The fixture fills in one complete caller, each test changes what it needs before
 * drawing, and expected rows are built at full width so that stray characters show up. Timing is
 * checked through the fixture's clock, and some tests also confirm that nothing went out on the
 * line.
 */
#include "door/paging/user_info_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/chat/help_screen.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

// Holds a caller whose fields are all filled, so a test for missing data has to blank them itself.
// ANSI is on by default, which the colour checks rely on.
class InfoScreensTest : public test::TerminalFixture<> {
 protected:
  InfoScreensTest() {
    state_.run.ansi = true;
    CallerInfo& c = state_.caller;
    c.full_name = "Joe Caller";
    c.city = "Springfield";
    c.data_phone = "None";
    c.home_phone = "555-1234";
    c.last_date = "03-05-91";
    c.last_time = "21:05";
    c.flags = {"X--X----", "--------", "XXXXXXXX", "-X------"};
    c.security = 100;
    // Time left is the total less the minutes used: 60 - 20 gives the 40 expected on row 17.
    c.minutes_used = 20;
    c.time_total = 60;
    c.download_limit = 1024;
    c.page_count = 4;
  }
  Cell At(int row, int col) { return console_.screen().at(row, col); }

};

// Builds an 80-column row: the left border, the text padded or cut to 77 columns, the right border
// in column 79 and a blank in column 80. The text starts in column 2, so the leading space in the
// expected strings puts the labels in column 3.
std::string Framed(const std::string& inside) {
  std::string row = "\xB3" + inside;
  row.resize(78, ' ');
  return row + "\xB3 ";
}

// The VIP flag is set before drawing because the window reads it from the run values while it
// builds the name row.
TEST_F(InfoScreensTest, UserInfoWindowShowsTheCallerOnTheLocalScreenOnly) {
  state_.run.vip = true;
  DrawUserInfoWindow(*terminal_);
  EXPECT_EQ(Row(6), "\xDA" + std::string(77, '\xC4') + "\xBF ");
  EXPECT_EQ(Row(7), Framed(" Name ...............: Joe Caller (VIP)"));
  EXPECT_EQ(Row(8), Framed(" City ...............: Springfield"));
  EXPECT_EQ(Row(9), Framed(" Data-Phone .........: None"));
  EXPECT_EQ(Row(10), Framed(" Home-Phone .........: 555-1234"));
  // The date fills columns 25 to 33, the label's own "at" stands in 35 and 36, and the time starts
  // in column 38.
  EXPECT_EQ(Row(11), Framed(" Last time called ...: 05-Mar-91 at 21:05"));
  EXPECT_EQ(Row(12), Framed(" Security-level .....: 100"));
  EXPECT_EQ(Row(13), Framed(" Security-flag A ....: X--X----"));
  EXPECT_EQ(Row(16), Framed(" Security-flag D ....: -X------"));
  EXPECT_EQ(Row(17), Framed(" Time-Limit .........: 40 Minutes"));
  EXPECT_EQ(Row(18), Framed(" Download-Limit .....: 1024 Kb"));
  EXPECT_EQ(Row(19), Framed(" Number of pages ....: 4 Times"));
  EXPECT_EQ(Row(20), "\xC0" + std::string(77, '\xC4') + "\xD9 ");
  // The VIP mark blinks bright red; the city is yellow again.
  EXPECT_EQ(At(7, 37).attr, MakeAttr(28, 0));
  EXPECT_EQ(At(8, 25).attr, MakeAttr(14, 0));
  EXPECT_EQ(At(8, 3).attr, MakeAttr(11, 0));
  EXPECT_EQ(console_.screen().cursor_row(), 22);
  EXPECT_EQ(console_.screen().cursor_col(), 1);
  EXPECT_EQ(line_.sent, "");
}

// Draws twice, with and without a visible screen, and compares both the time taken and the
// resulting row.
TEST_F(InfoScreensTest, WithoutAScreenTheWindowOpensAtOnce) {
  console_.screen_shown = true;
  const int64_t start = clock_.monotonic_ms();
  DrawUserInfoWindow(*terminal_);
  const int64_t animated = clock_.monotonic_ms() - start;
  EXPECT_GT(animated, 0) << "the sysop sees the window open";
  const std::string drawn = console_.screen().row_text(7);

  console_.screen_shown = false;
  // The first window must be wiped, or the row comparison below would pass even if the second call
  // drew nothing.
  console_.screen().fill(1, 1, 25, 80, ' ', 0x07);
  const int64_t again = clock_.monotonic_ms();
  DrawUserInfoWindow(*terminal_);
  EXPECT_EQ(clock_.monotonic_ms(), again) << "nobody to see the frames: no pauses";
  EXPECT_EQ(console_.screen().row_text(7), drawn) << "the buffer still holds the window";
}

TEST_F(InfoScreensTest, WithoutAnsiTheColoursStayButPositionsWork) {
  state_.run.ansi = false;
  DrawUserInfoWindow(*terminal_);
  EXPECT_EQ(Row(7), Framed(" Name ...............: Joe Caller"));
  // Column 25 holds the first letter of the name, which is yellow (14) when ANSI is on and plain
  // grey (7) here.
  EXPECT_EQ(At(7, 25).attr, MakeAttr(7, 0));
}

TEST_F(InfoScreensTest, LastCallDateTable) {
  EXPECT_EQ(LastCallDate("03-05-91"), "05-Mar-91");
  EXPECT_EQ(LastCallDate("12-31-99"), "31-Dec-99");
  // There is no month 13, so the middle part is empty while day and year are kept.
  EXPECT_EQ(LastCallDate("13-01-91"), "01--91");
  EXPECT_EQ(LastCallDate(""), "never");
  // Eight blanks count as no date, just like an empty string.
  EXPECT_EQ(LastCallDate("        "), "never");
}

TEST_F(InfoScreensTest, NoCityAndNoLastCall) {
  state_.caller.city = "";
  // An empty date also selects the label without "at" and skips the time, so "never" stands alone
  // on the row.
  state_.caller.last_date = "";
  state_.caller.last_time = "";
  DrawUserInfoWindow(*terminal_);
  EXPECT_EQ(Row(8), Framed(" City ...............: "));
  EXPECT_EQ(Row(11), Framed(" Last time called ...: never"));
}

TEST_F(InfoScreensTest, HelpScreenListsKeysMacrosAndFunctionKeys) {
  state_.settings.fkey_commands[0] = "c:\\util\\list.com *U";
  // Index 9 is the key shown as F0. Its 40 characters are longer than the column, so row 23
  // expects only 31.
  state_.settings.fkey_commands[9] = std::string(40, 'z');
  DrawHelpScreen(*terminal_);
  EXPECT_EQ(Row(1), "\xDA" + std::string(77, '\xC4') + "\xBF ");
  EXPECT_EQ(Row(2), Framed(" SYSOP-KEYS                                    MACRO'S"));
  EXPECT_EQ(Row(3), Framed(" " + std::string(42, '\xC4') + "    " + std::string(29, '\xC4')));
  EXPECT_EQ(Row(9), Framed(" ALT-I - Information About User                /V - YAKKA Version "));
  EXPECT_EQ(Row(15), Framed(" ALT-W - Wipe Screen (ClearScreen)"));
  EXPECT_EQ(Row(17), Framed(" FUNCTION-KEYS"));
  EXPECT_EQ(Row(18), Framed(" " + std::string(75, '\xC4')));
  // The command takes 19 columns and 15 blanks follow, which puts F6 in column 42, the same column
  // as F0 on row 23.
  EXPECT_EQ(Row(19), Framed(" F1 - c:\\util\\list.com *U" + std::string(15, ' ') + "F6 - "));
  EXPECT_EQ(Row(23), Framed(" F5 - " + std::string(34, ' ') + "F0 - " + std::string(31, 'z')));
  EXPECT_EQ(Row(24), "\xC0" + std::string(77, '\xC4') + "\xD9 ");
  EXPECT_EQ(At(19, 3).attr, MakeAttr(11, 0));
  EXPECT_EQ(line_.sent, "");
}

}  // namespace
}  // namespace yakka
