/*
 * Drives the pop-up through start, ms_left and finish against an ordinary file laid out like a
 * console screen, with a fake clock in place of real waiting. Each test writes the screen file,
 * starts the pop-up, may alter the file as a foreground program would, and compares the bytes
 * afterwards. The layout function is also tested alone for other screen sizes.
 */
#include "resident/reason_popup.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// A screen file in the /dev/vcsa layout with a known glyph and attribute in
// every cell, the cursor at (7, 3).
std::string ScreenFile(int rows, int cols) {
  // The header is four bytes: rows, columns, cursor column, cursor row. Cell pairs follow from
  // offset 4.
  std::string bytes{static_cast<char>(rows), static_cast<char>(cols), 7, 3};
  for (int i = 0; i < rows * cols; ++i) {
    // Glyphs repeat after 26 cells and attributes after 7, so a pair recurs only after 182. On 80
    // columns no two of the 25 rows are alike, and a row put back in the wrong place is noticed.
    // Attributes stay within 1 to 7, so no original cell can pass for a pop-up cell of attribute
    // 31.
    bytes += static_cast<char>('A' + i % 26);
    bytes += static_cast<char>(i % 7 + 1);
  }
  return bytes;
}

std::string Row(const std::string& screen, int cols, int row) {
  // Rows count from 0 here: row 23 of an 80-column screen starts at 4 + 2 * 23 * 80 = 3684.
  return screen.substr(4 + 2 * static_cast<size_t>(row) * static_cast<size_t>(cols), 2 * static_cast<size_t>(cols));
}

std::string Cells(const std::string& text, uint8_t attribute) {
  std::string pairs;
  for (char c : text) {
    pairs += c;
    pairs += static_cast<char>(attribute);
  }
  return pairs;
}

std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Builds the 162-byte record by hand: twice a length byte and an 80-byte field. Texts must not
// exceed 80 characters, or the fill count wraps.
std::string Record(const std::string& first, const std::string& second) {
  std::string bytes;
  for (const std::string* text : {&first, &second}) {
    bytes += static_cast<char>(text->size());
    bytes += *text + std::string(80 - text->size(), ' ');
  }
  return bytes;
}

class ReasonPopupTest : public ::testing::Test {
 protected:
  // The pop-up keeps a reference to clock_, so advancing the fixture's clock moves its time.
  // Reason file and screen share dir_, and a test that writes no YAKKA.RSN gets the "no reason"
  // text.
  ReasonPopup MakePopup(int64_t ticks = 54) {
    PopupSettings settings;
    settings.system_directory = dir_.path() + "/";
    settings.screen_path = dir_.file("screen");
    settings.attribute = 31;
    settings.ticks = ticks;
    return ReasonPopup(settings, PathResolver(Environment{}), clock_);
  }

  test::TempDir dir_;
  test::FakeClock clock_;
};

TEST_F(ReasonPopupTest, ShowsBothLinesThenPutsEveryCellBack) {
  std::string before = ScreenFile(25, 80);
  dir_.write("screen", before);
  dir_.write("YAKKA.RSN", Record(std::string(80, 'R'), " Reason for chat: help"));
  ReasonPopup popup = MakePopup();

  ASSERT_TRUE(popup.start(nullptr));
  std::string shown = dir_.read("screen");
  EXPECT_EQ(Row(shown, 80, 23), Cells(std::string(80, 'R'), 31));
  EXPECT_EQ(Row(shown, 80, 24), Cells(Pad(" Reason for chat: help"), 31));
  // Rows 1-23 and the header (rows, cols, cursor) are not touched.
  EXPECT_EQ(shown.substr(0, 4 + 2 * 23 * 80), before.substr(0, 4 + 2 * 23 * 80));

  popup.finish();
  EXPECT_FALSE(popup.active());
  // The whole file is compared, so the header must survive the restore too.
  EXPECT_EQ(dir_.read("screen"), before);
}

TEST_F(ReasonPopupTest, StaysDisplayTimeTimesEighteenTicks) {
  dir_.write("screen", ScreenFile(25, 80));
  clock_.advance_ms(123456);
  ReasonPopup popup = MakePopup(90);  // 5 units
  ASSERT_TRUE(popup.start(nullptr));
  int64_t start_tick = TicksAt(clock_.monotonic_ms());
  int64_t wait = popup.ms_left();
  // 90 ticks of 1/18.2 s, counted from the tick the pop-up started in.
  EXPECT_GT(wait, 4880);
  // A tick lasts about 54.9 ms. The tick in which the pop-up starts is already partly used, so the
  // wait lies between 89 and 90 full ticks, roughly 4890 to 4945 ms.
  EXPECT_LE(wait, 4944);
  // One millisecond early the clock is still in tick 89 after the start; the next millisecond
  // crosses into tick 90, which ends the display. The wait is therefore exact, not rounded to a
  // tick.
  clock_.advance_ms(wait - 1);
  EXPECT_GT(popup.ms_left(), 0);
  EXPECT_EQ(TicksAt(clock_.monotonic_ms()), start_tick + 89);
  clock_.advance_ms(1);
  EXPECT_EQ(popup.ms_left(), 0);
  EXPECT_EQ(TicksAt(clock_.monotonic_ms()), start_tick + 90);
}

TEST_F(ReasonPopupTest, ZeroTicksEndsAtOnce) {
  dir_.write("screen", ScreenFile(25, 80));
  ReasonPopup popup = MakePopup(0);
  ASSERT_TRUE(popup.start(nullptr));
  // The end tick equals the start tick, so no time is left, yet start has succeeded and the pop-up
  // stays active until finish is called.
  EXPECT_EQ(popup.ms_left(), 0);
}

TEST_F(ReasonPopupTest, MissingReasonFileShowsNoReasonAndIsNotCreated) {
  dir_.write("screen", ScreenFile(25, 80));
  ReasonPopup popup = MakePopup();
  ASSERT_TRUE(popup.start(nullptr));
  std::string shown = dir_.read("screen");
  EXPECT_EQ(Row(shown, 80, 23), Cells(Pad(" No reason for chat found..."), 31));
  EXPECT_EQ(Row(shown, 80, 24), Cells(std::string(80, ' '), 31));
  EXPECT_FALSE(dir_.exists("YAKKA.RSN"));
}

TEST_F(ReasonPopupTest, OutputWrittenDuringThePopupIsKept) {
  std::string before = ScreenFile(25, 80);
  dir_.write("screen", before);
  ReasonPopup popup = MakePopup();
  ASSERT_TRUE(popup.start(nullptr));
  // The foreground program keeps running: it writes a cell on row 1 and one
  // inside the pop-up while the reason shows.
  std::string during = dir_.read("screen");
  // Offsets of cell 5 in the top row and cell 10 in the pop-up's first row. That row no longer
  // matches whole, but the second still does at shift 0, so finish does not take the change for
  // scrolling.
  size_t row1 = 4 + 2 * 5, row24 = 4 + 2 * (23 * 80 + 10);
  during.replace(row1, 2, "x\x4f");
  during.replace(row24, 2, "y\x4f");
  dir_.write("screen", during);
  popup.finish();

  std::string expected = before;
  // Only the two written cells differ from the original; the pop-up cells around the second one
  // must be restored.
  expected.replace(row1, 2, "x\x4f");
  expected.replace(row24, 2, "y\x4f");
  EXPECT_EQ(dir_.read("screen"), expected);
}

// The foreground program prints lines while the reason shows and the
// console scrolls: the pop-up's rows move up and are put back there with
// what lay under them; what scrolled in below is the program's.
TEST_F(ReasonPopupTest, PopupThatScrolledUpIsPutBackWhereItIs) {
  const std::string before = ScreenFile(25, 80);
  const size_t row_bytes = 160;
  // After 1 line the pop-up is on rows 22 and 23 (from 0), after 2 or 3 it is clear of its old
  // place, and after 24 only its last row is left, at the top.
  for (int lines : {1, 2, 3, 24}) {
    SCOPED_TRACE(lines);
    dir_.write("screen", before);
    ReasonPopup popup = MakePopup();
    ASSERT_TRUE(popup.start(nullptr));
    std::string during = dir_.read("screen");
    const std::string cells = during.substr(4);
    std::string scrolled = cells.substr(static_cast<size_t>(lines) * row_bytes);
    // The new lines use attribute 7, so even their blanks differ from the pop-up's blanks of
    // attribute 31 and must not be replaced.
    for (int i = 0; i < lines; ++i) scrolled += Cells(Pad("new output " + std::to_string(i)), 7);
    dir_.write("screen", during.substr(0, 4) + scrolled);
    popup.finish();

    // The right result is the original screen scrolled by the same number of lines, as if the
    // pop-up had never been drawn.
    std::string expected = before.substr(4 + static_cast<size_t>(lines) * row_bytes);
    for (int i = 0; i < lines; ++i) expected += Cells(Pad("new output " + std::to_string(i)), 7);
    if (lines > 23) {
      // Row 24 of the pop-up left the screen; row 25 is back where it is now.
      expected.replace(0, row_bytes, Row(before, 80, 24));
    }
    EXPECT_EQ(dir_.read("screen").substr(4), expected);
  }
}

TEST(LayOutPopupTest, OtherScreenSizes) {
  ReasonLines lines{Pad("one"), Pad("two")};
  PopupRows wide = LayOutPopup(lines, 31, 50, 132);
  EXPECT_EQ(wide.first_row, 48);
  // Each line fills 80 of the 132 columns, and the other 52 are blanks that carry the pop-up
  // attribute too.
  EXPECT_EQ(wide.pairs, Cells(Pad("one") + std::string(52, ' ') + Pad("two") + std::string(52, ' '), 31));
  PopupRows narrow = LayOutPopup(lines, 31, 25, 40);
  EXPECT_EQ(narrow.first_row, 23);
  EXPECT_EQ(narrow.pairs, Cells(Pad("one").substr(0, 40) + Pad("two").substr(0, 40), 31));
  PopupRows one_row = LayOutPopup(lines, 31, 1, 80);
  EXPECT_EQ(one_row.first_row, 0);
  EXPECT_EQ(one_row.pairs, Cells(Pad("one"), 31));
  // With no rows there are no cells, and start then skips the write.
  EXPECT_TRUE(LayOutPopup(lines, 31, 0, 80).pairs.empty());
}

TEST_F(ReasonPopupTest, ScreenThatCannotBeUsedShowsNothing) {
  std::string error;
  ReasonPopup missing = MakePopup();
  EXPECT_FALSE(missing.start(&error));
  // The message has to name the screen path, which ends in "screen" here.
  EXPECT_NE(error.find("screen"), std::string::npos);
  EXPECT_FALSE(missing.active());

  // A header promising more cells than the file holds.
  dir_.write("screen", ScreenFile(25, 80).substr(0, 1000));
  // The header claims 25 x 80 cells, which needs 4004 bytes, but the file has 1000. Start must
  // fail before it writes, so the size stays the same.
  ReasonPopup short_file = MakePopup();
  EXPECT_FALSE(short_file.start(&error));
  EXPECT_EQ(dir_.read("screen").size(), 1000u);
}

}  // namespace
}  // namespace yakka
