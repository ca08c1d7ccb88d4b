// What the page is sent: the screen as ANSI for its terminal and the list
// of doors as JSON, and what it may send back.
#include <gtest/gtest.h>

#include "web/browser_messages.h"
#include "web/screen_ansi.h"

namespace yakka {
namespace {

TEST(ScreenAnsiTest, AttributesBecomeTheSixteenColoursAndBlink) {
  EXPECT_EQ(AttributeSequence(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");  // yellow on blue
  EXPECT_EQ(AttributeSequence(0x4C), "\x1b[0;91;41m");  // light red on red
  EXPECT_EQ(AttributeSequence(0x8F), "\x1b[0;97;40;5m");
  EXPECT_EQ(AttributeSequence(0x70), "\x1b[0;30;47m");
}

TEST(ScreenAnsiTest, WholeScreenDrawsGlyphsAsUnicodeAndNeverControls) {
  ScreenPicture p;
  p.cells.put_text(1, 1, std::string("\x01\xC9\xCD\x1B\x07", 5), 0x1E);
  p.cells.set_cursor(3, 5);
  std::string out = DrawWholeScreen(p);
  // Smiley, box corner, double line; ESC and BEL positions are glyphs too.
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;93;44m\u263A\u2554\u2550\u2190\u2022"), std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("\x1b[3;5H\x1b[?25h"));
  EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);  // no wrap at the last cell
  for (char c : out) {
    auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == 0x1b) << static_cast<int>(b);
  }
}

TEST(ScreenAnsiTest, RowsPushedToTheScrollbackAreGlyphsEachScrolledOffTheTop) {
  ScreenPicture p;
  p.cells.put_text(3, 1, std::string("\x1b[2J\x0a\x07", 6), 0x8F);  // blinking, and controls
  p.cells.put_text(4, 1, "second", 0x07);
  const std::string out = PushRowsToScrollback(p, 3, 2);
  // Each row drawn on the top row, whole, then a line feed on the bottom
  // row; a blinking cell shows as text.
  const std::string first = "\x1b[1;1H" + AttributeSequence(0x8F) + "\u2190[2J\u25D9\u2022";
  EXPECT_TRUE(out.starts_with(first)) << out;
  EXPECT_NE(out.find("\x1b[25;1H\n\x1b[1;1H" + AttributeSequence(0x07) + "second"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\x1b[25;1H\n"));
  // The only controls are its own: two moves, a colour a row and one more
  // where row 3's text ends, and the line feeds.
  size_t escapes = 0, feeds = 0;
  for (char c : out) {
    escapes += c == '\x1b';
    feeds += c == '\n';
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\x1b' || c == '\n') << static_cast<int>(c);
  }
  EXPECT_EQ(escapes, 2u * 3 + 1);
  EXPECT_EQ(feeds, 2u);
}

TEST(ScreenAnsiTest, ChangesAreOnlyTheChangedRunAndTheCursor) {
  ScreenPicture before;
  ScreenPicture after;
  after.cells.put_text(5, 10, "Hi", 0x07);
  after.cells.set_cursor(5, 12);
  EXPECT_EQ(DrawChanges(before, after), "\x1b[?25l\x1b[5;10H\x1b[0;37;40mHi\x1b[5;12H\x1b[?25h");
  EXPECT_EQ(DrawChanges(after, after), "");
  ScreenPicture moved = after;
  moved.cells.set_cursor(1, 1);
  moved.cells.set_cursor_shape(CursorShape::kHidden);
  EXPECT_EQ(DrawChanges(after, moved), "\x1b[1;1H\x1b[?25l");
}

TEST(ScreenAnsiTest, BlinkingCellsAreBlankInTheOffPhase) {
  ScreenPicture on;
  on.cells.put_text(2, 1, "AB", 0x8F);
  EXPECT_TRUE(HasBlinkingCells(on.cells));
  ScreenPicture off = on;
  off.blink_off = true;
  EXPECT_EQ(DrawChanges(on, off), "\x1b[?25l\x1b[2;1H\x1b[0;97;40;5m  \x1b[1;1H\x1b[?25h");
  EXPECT_EQ(DrawChanges(off, on), "\x1b[?25l\x1b[2;1H\x1b[0;97;40;5mAB\x1b[1;1H\x1b[?25h");
  ScreenPicture plain;
  EXPECT_FALSE(HasBlinkingCells(plain.cells));
}

// Control positions of code page 437 are glyphs (CR is a note), never
// controls in the page.
TEST(BrowserMessagesTest, CallerTextIsJsonDataEvenWhenItLooksLikeMarkup) {
  DoorSummary d;
  d.node = 2;
  d.caller = "<script>alert(1)</script>";
  d.city = "Caf\x82 \"Q\"\\";
  d.stage = "yell";
  d.reason = std::string("a\r\nb\x01", 5);
  d.seconds_in_door = 75;
  d.yelling = true;
  EXPECT_EQ(DoorListMessage({d}),
            "n[{\"node\":2,\"caller\":\"\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\","
            "\"city\":\"Caf\u00e9 \\\"Q\\\"\\\\\",\"stage\":\"yell\","
            "\"reason\":\"a\u266a\u25d9b\u263a\",\"seconds\":75,\"yelling\":true}]");
  EXPECT_EQ(DoorListMessage({}), "n[]");
}

TEST(BrowserMessagesTest, TheOtherPagesOnANode) {
  EXPECT_EQ(NodeViewersMessage({}), "c[]");
  EXPECT_EQ(NodeViewersMessage({{"jay", false}, {"sam", true}}),
            "c[{\"user\":\"jay\",\"watching\":false},{\"user\":\"sam\",\"watching\":true}]");
}

TEST(BrowserMessagesTest, PageCommands) {
  auto attach = ParsePageCommand("a12");
  ASSERT_TRUE(attach);
  EXPECT_EQ(attach->kind, PageCommand::kAttach);
  EXPECT_EQ(attach->node, 12);
  auto keys = ParsePageCommand("k\x1bOP");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->keys, "\x1bOP");
  EXPECT_EQ(ParsePageCommand("d")->kind, PageCommand::kDetach);
  auto watch = ParsePageCommand("w7");
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->kind, PageCommand::kWatch);
  EXPECT_EQ(watch->node, 7);
  for (const char* bad : {"", "a", "a0", "a-1", "a1x", "a70000", "k", "dx", "x1", "w", "w0", "w1x"}) {
    EXPECT_FALSE(ParsePageCommand(bad)) << bad;
  }
}

}  // namespace
}  // namespace yakka
