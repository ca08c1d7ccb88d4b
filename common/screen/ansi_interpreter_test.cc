/*
 * Feeds byte strings to the ANSI interpreter and checks what lands on a CellBuffer. The tests work
 * on fresh Screens: they write through the interpreter, then read characters, attributes and the
 * cursor back from the buffer, so the parser's state is judged by its effects. That state lives on
 * between writes, and several tests lean on this by cutting sequences apart or leaving them open.
 * Where two ways of writing must agree, the saved cells are compared and the cursor separately,
 * because a saved screen does not hold it.
 */
#include "common/screen/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace yakka {
namespace {

// Rows without their trailing blanks, for comparing screens as text.
std::string Row(const CellBuffer& b, int row) {
  std::string text = b.row_text(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is the empty
  // string. Only spaces are cut; a NUL cell stays in the text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The interpreter keeps a reference to the buffer beside it, so the buffer is declared, and thus
// built, first. A copied Screen would still draw into the original's buffer.
struct Screen {
  CellBuffer buffer;
  AnsiInterpreter ansi{buffer};
  Screen& write(std::string_view bytes) {
    ansi.write(bytes);
    return *this;
  }
  std::pair<int, int> cursor() const { return {buffer.cursor_row(), buffer.cursor_col()}; }
};

TEST(AnsiInterpreter, TextControlsAndWrap) {
  Screen s;
  // "World" leaves the cursor at column 6, the backspace steps to 5 and D replaces the d. The tab
  // then goes from 6 to the stop at 9, where X lands, leaving the cursor at 10.
  s.write("Hello\r\nWorld\bD\tX");
  EXPECT_EQ(Row(s.buffer, 1), "Hello");
  EXPECT_EQ(Row(s.buffer, 2), "WorlD   X");
  EXPECT_EQ(s.cursor(), std::make_pair(2, 10));

  s.write("\r\n" + std::string(80, 'a') + "b");  // column 80 moves on at once
  EXPECT_EQ(Row(s.buffer, 3), std::string(80, 'a'));
  EXPECT_EQ(Row(s.buffer, 4), "b");
  s.write("\x1b[4;78H\t\tz");  // tab stops never pass column 80
  EXPECT_EQ(s.buffer.at(4, 80).ch, 'z');
  EXPECT_EQ(s.cursor(), std::make_pair(5, 1));
}

// Text taken as a whole run draws what it draws one byte at a time: across
// column 80, the scroll at the last row (the whole screen's or a held one),
// and from a cursor left below a held last row.
TEST(AnsiInterpreter, TextInOneWriteDrawsAsByteByByte) {
  // 273 glyphs in all, more than three rows, with a colour change in the middle that breaks the
  // text into two runs. The last three take in a high byte and a control code that is drawn.
  const std::string long_text = std::string(100, 'x') + "\x1b[1;33m" + std::string(170, 'y') + "\xff\x01z";
  for (int last_row : {kScreenRows, 12}) {
    for (const auto& cursor : {std::pair{2, 1}, std::pair{12, 75}, std::pair{24, 75}, std::pair{25, 3}}) {
      SCOPED_TRACE(::testing::Message() << "last row " << last_row << " cursor " << cursor.first << ","
                                        << cursor.second);
      Screen whole;
      Screen bytes;
      for (Screen* s : {&whole, &bytes}) {
        s->write("top line\r\n");
        s->ansi.set_last_row(last_row);
        // Set directly, the cursor may stay below the last row.
        s->buffer.set_cursor(cursor.first, cursor.second);
      }
      whole.write(long_text);
      for (char c : long_text) bytes.write(std::string(1, c));
      EXPECT_EQ(whole.buffer.save(), bytes.buffer.save());
      EXPECT_EQ(whole.cursor(), bytes.cursor());
    }
  }
}

TEST(AnsiInterpreter, OtherControlBytesAreGlyphs) {
  Screen s;
  // The length is given because the first byte is NUL, where a plain C string would end. These
  // codes are glyphs in plain text, though 0x1A inside an open string ends that string without
  // being drawn.
  s.write(std::string("\x00\x01\x0c\x1a\x7f\xff", 6));
  EXPECT_EQ(s.buffer.row_text(1).substr(0, 6), std::string("\x00\x01\x0c\x1a\x7f\xff", 6));
}

TEST(AnsiInterpreter, LineFeedOnTheLastRowScrollsTheWholeScreen) {
  Screen s;
  s.write("top\x1b[25;1Hbottom\x1b[1;44m\n");
  EXPECT_EQ(Row(s.buffer, 1), "");
  EXPECT_EQ(Row(s.buffer, 24), "bottom");
  // 44 is ANSI blue, which is 1 in PC order, and bright turns the default 7 into 15: 1 * 16 + 15 =
  // 0x1F.
  EXPECT_EQ(s.buffer.at(25, 1).attr, 0x1F);  // the new line takes the attribute
  EXPECT_EQ(s.cursor(), std::make_pair(25, 7));  // LF keeps the column
}

TEST(AnsiInterpreter, GraphicRenditionGivesPcAttributes) {
  // Colours change to PC order on the way: 33 is ANSI 3, PC 6, and with bright 0x0E. Reverse swaps
  // the colours but leaves bright on the foreground, so 1;7 gives 0x78. An empty parameter counts
  // as 0, a reset. What follows 38 or 48 belongs to that colour request, so the 5 in 38;5;1 must
  // not start blinking.
  struct Case {
    const char* seq;
    uint8_t attr;
  } cases[] = {
      {"\x1b[0;1;33;40m", 0x0E}, {"\x1b[0;37;40m", 0x07}, {"\x1b[0;1;5;33;44m", 0x9E},
      {"\x1b[31m", 0x04},        {"\x1b[34m", 0x01},      {"\x1b[36;45m", 0x53},
      {"\x1b[32;41m", 0x42},     {"\x1b[7m", 0x70},       {"\x1b[1;7m", 0x78},
      {"\x1b[1;22m", 0x07},      {"\x1b[5;25m", 0x07},    {"\x1b[7;27m", 0x07},
      {"\x1b[35;44;39;49m", 0x07}, {"\x1b[1;31m\x1b[m", 0x07}, {"\x1b[38;5;1m", 0x07},
      {"\x1b[48;2;1;5;7m", 0x07}, {"\x1b[;1m", 0x0F},     {"\x1b[1;31;0m", 0x07},
  };
  for (const Case& c : cases) {
    Screen s;
    s.write(c.seq).write("x");
    // The label starts after the ESC, so that a failure message does not send a live sequence to
    // the terminal.
    EXPECT_EQ(s.buffer.at(1, 1).attr, c.attr) << &c.seq[1];
  }
}

TEST(AnsiInterpreter, CursorPositionAndMovesAreClamped) {
  // A missing or zero parameter counts as 1, so 0C still moves one column, and a number far too
  // large for an int just stops at the edge. The literals with ESC 7 are split because \x takes as
  // many hex digits as follow and would swallow the 7.
  struct Case {
    const char* seq;
    int row, col;
  } cases[] = {
      {"\x1b[5;10H", 5, 10},  {"\x1b[H", 1, 1},        {"\x1b[99;99H", 25, 80},
      {"\x1b[;5H", 1, 5},     {"\x1b[0;0f", 1, 1},     {"\x1b[7f", 7, 1},
      {"\x1b[10;10H\x1b[3A", 7, 10}, {"\x1b[10;10H\x1b[B", 11, 10}, {"\x1b[10;10H\x1b[0C", 10, 11},
      {"\x1b[10;10H\x1b[99D", 10, 1}, {"\x1b[99999999999999999999B", 25, 1},
      {"\x1b[3;4H\x1b[s\x1b[20;20H\x1b[u", 3, 4}, {"\x1b[3;4H\x1b" "7\x1b[H\x1b" "8", 3, 4},
  };
  for (const Case& c : cases) {
    Screen s;
    s.write(c.seq);
    EXPECT_EQ(s.cursor(), std::make_pair(c.row, c.col)) << &c.seq[1];
  }
}

TEST(AnsiInterpreter, ClearingUsesTheCurrentAttribute) {
  Screen s;
  // Filled directly through the buffer, so each cell that a clear misses still shows a '#'.
  for (int r = 1; r <= 25; ++r) s.buffer.put_text(r, 1, std::string(80, '#'), 0x07);
  // X lands in column 5 and the clear starts at the cursor behind it, column 6. The blanks take
  // 0x17, the blue background included.
  s.write("\x1b[3;5H\x1b[44mX\x1b[K");
  EXPECT_EQ(Row(s.buffer, 3), "####X");
  EXPECT_EQ(s.buffer.at(3, 80).attr, 0x17);

  // Clearing to the cursor includes the cursor's own cell: columns 1 to 3 go and column 4 stays.
  s.write("\x1b[5;3H\x1b[1K");
  EXPECT_EQ(s.buffer.row_text(5).substr(0, 4), "   #");

  // Clearing down starts in mid-row, so the 39 characters left of the cursor survive while rows 21
  // to 25 go entirely.
  s.write("\x1b[20;40H\x1b[0J");
  EXPECT_EQ(Row(s.buffer, 20), std::string(39, '#'));
  EXPECT_EQ(Row(s.buffer, 25), "");
  s.write("\x1b[2;2H\x1b[1J");
  EXPECT_EQ(Row(s.buffer, 1), "");
  EXPECT_EQ(Row(s.buffer, 2), "  " + std::string(78, '#'));
  EXPECT_EQ(s.cursor(), std::make_pair(2, 2));

  // Unlike the partial clears, clearing the whole screen also sends the cursor home.
  s.write("\x1b[41m\x1b[2J");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(s.buffer, r), "");
  EXPECT_EQ(s.buffer.at(25, 80).attr, 0x47);
  EXPECT_EQ(s.cursor(), std::make_pair(1, 1));
}

TEST(AnsiInterpreter, SwallowedSequencesLeaveCellsAndCursorAlone) {
  // The list covers strings closed by BEL or ST, private and unsupported CSI forms, more than 16
  // parameters, and sequences broken off by 0x18 or 0x1A. The 0x9B inside a string is payload too.
  // One case uses octal \033 because the c after it is a hex digit.
  const char* cases[] = {
      "\x1b]0;evil title\x07",      "\x1b]2;title\x1b\\",  "\x1bP1$r m\x1b\\",
      "\x1b_apc \x9b payload\x1b\\", "\x1b^pm\x07",          "\x1bXsos\x07",
      "\x1b[?25l",                  "\x1b[?1049h",          "\x1b[>c",
      "\x1b[6n",                    "\x1b[5i",              "\x1b(B",
      "\x1b[2 q",                   "\033c",                "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18r",
      "\x1b[31\x18",                "\x1b]0;x\x1a",
  };
  for (const char* seq : cases) {
    Screen s;
    s.write("ab");
    CellBuffer before = s.buffer;
    s.write(seq);
    EXPECT_EQ(s.buffer.save(), before.save()) << &seq[1];
    EXPECT_EQ(s.cursor(), std::make_pair(1, 3)) << &seq[1];
    // Unchanged cells alone would also fit a parser still stuck in the sequence; the next letter
    // being drawn shows that it is back in plain text.
    s.write("c");
    EXPECT_EQ(Row(s.buffer, 1), "abc") << &seq[1];
  }
}

TEST(AnsiInterpreter, SequencesSplitAcrossWritesContinue) {
  std::string text = "\x1b[1;33;44mA\x1b]0;t\x1b\\B\x1b[10;20HC\x1b[2K";
  Screen whole;
  whole.write(text);
  Screen split;
  // Each write carries one byte, so the cuts also fall between the ESC and the backslash that end
  // the string.
  for (char c : text) split.write(std::string_view(&c, 1));
  EXPECT_EQ(split.buffer.save(), whole.buffer.save());
  EXPECT_EQ(split.cursor(), whole.cursor());
  // A fixed position as well, since two equally wrong screens would match each other. Clearing row
  // 10 removes C but leaves the cursor behind it.
  EXPECT_EQ(whole.cursor(), std::make_pair(10, 21));
}

TEST(AnsiInterpreter, GarbageEndsASequenceAndIsDrawn) {
  Screen s;
  // 0x82 cannot belong to a CSI sequence and 0xB3 cannot end an ESC one, so both give the sequence
  // up and are drawn themselves.
  s.write("\x1b[12\x82t\x1b(\xB3");
  EXPECT_EQ(Row(s.buffer, 1), "\x82t\xB3");
  // An endless parameter list neither grows nor loses the text after it.
  s.write("\x1b[" + std::string(100000, '9') + ";" + std::string(100000, '9') + "H");
  EXPECT_EQ(s.cursor(), std::make_pair(25, 80));
  // The 5 comes after 100000 separators and is dropped, so H sees no parameters and goes home,
  // where z replaces the first character.
  s.write("\x1b[" + std::string(100000, ';') + "5Hz");  // parameters past the 16th are dropped
  EXPECT_EQ(Row(s.buffer, 1), "zt\xB3");
}

// A string never ended hides no more than its bound or its line.
TEST(AnsiInterpreter, UnendedStringsAreBounded) {
  for (const char* start : {"\x1b]0;", "\x1bP", "\x1b_", "\x1b^", "\x1bX"}) {
    SCOPED_TRACE(&start[1]);
    Screen s;
    s.write(std::string(start) + std::string(254, 'x'));  // 256 with the "0;"
    s.write("Y");
    // For OSC the 256 bytes are used up and Y is drawn. For the others Y is only the 255th and
    // stays hidden; the first z may be the 256th, so at least the second must show.
    EXPECT_EQ(Row(s.buffer, 1), start[1] == ']' ? "Y" : "");  // OSC counts its "0;"
    s.write("zz");
    EXPECT_NE(Row(s.buffer, 1), "");
    // A line end gives the string up and still moves the cursor.
    Screen line;
    line.write(std::string(start) + "hidden\r\nshown");
    EXPECT_EQ(Row(line.buffer, 1), "");
    EXPECT_EQ(Row(line.buffer, 2), "shown");
    // And so does the program, for text of its own.
    Screen ended;
    ended.write(std::string(start) + "hidden");
    ended.ansi.end_sequence();
    ended.write("own");
    EXPECT_EQ(Row(ended.buffer, 1), "own");
  }
}

TEST(AnsiInterpreter, NothingReachesRowsBelowTheLastRow) {
  const char* cases[] = {
      "\x1b[25;1Hx", "\x1b[99;1Hx", "\x1b[24;1H\x1b[5Bx", "\x1b[24;1Hx\n", "\x1b[24;80Hxy",
      "\x1b[25;1H\x1b[s\x1b[1;1H\x1b[ux", "\x1b[24;1H\x1b[J", "\x1b[2J", "\x1b[24;1H\x1b" "7\x1b" "8\n\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(&text[1]);
    Screen s;
    // Drawn directly into the buffer, which knows nothing of the held last row. The interpreter
    // alone has to keep row 25 intact, through clamping, wrapping, scrolling, clearing and a
    // restored cursor.
    s.buffer.put_text(25, 1, "bar", 0x1F);
    s.buffer.put_text(24, 1, "old", 0x07);
    s.ansi.set_last_row(24);
    s.write(text);
    EXPECT_EQ(Row(s.buffer, 25), "bar");
    EXPECT_EQ(s.buffer.at(25, 1).attr, 0x1F);
    EXPECT_LE(s.buffer.cursor_row(), 24);
  }
  // A cursor left below the last row comes up onto it.
  Screen s;
  s.write("\x1b[25;7H");
  s.ansi.set_last_row(24);
  EXPECT_EQ(s.cursor(), std::make_pair(24, 7));
}

TEST(AnsiInterpreter, BellCallsTheCallbackAndDrawsNothing) {
  Screen s;
  int bells = 0;
  s.ansi.on_bell([&] { ++bells; });
  // The second BEL arrives inside a CSI sequence: it rings at once and the sequence goes on to its
  // m, so neither is drawn. The literal is split because b would count as a hex digit.
  s.write("a\x07" "b\x1b[1\x07m");
  EXPECT_EQ(bells, 2);
  EXPECT_EQ(Row(s.buffer, 1), "ab");
}

TEST(AnsiInterpreter, SetAttrIsTheStartingPoint) {
  Screen s;
  s.ansi.set_attr(0x9E);
  EXPECT_EQ(s.ansi.attr(), 0x9E);
  // 0x9E is taken apart into blink, background 1 and bright 6; code 22 removes just the bright
  // bit, 8, which leaves 0x96.
  s.write("\x1b[22m");
  EXPECT_EQ(s.ansi.attr(), 0x96);
}

TEST(AnsiInterpreter, RandomBytesKeepTheCursorOnScreen) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(437);
  Screen s;
  for (int round = 0; round < 2000; ++round) {
    std::string chunk(1 + rng() % 64, '\0');
    for (char& c : chunk) {
      const auto r = rng() % 10;
      // About three bytes in ten are ESC and two come from characters that sequences use, so many
      // sequences get well under way before noise breaks them. The literal has 14 characters;
      // index 14 picks its closing NUL.
      c = r < 3 ? '\x1b' : r < 5 ? "[;?0159HJKm]\x07\\"[rng() % 15] : static_cast<char>(rng());
    }
    s.write(chunk);
    ASSERT_GE(s.buffer.cursor_row(), 1);
    ASSERT_LE(s.buffer.cursor_row(), 25);
    ASSERT_GE(s.buffer.cursor_col(), 1);
    ASSERT_LE(s.buffer.cursor_col(), 80);
  }
}

}  // namespace
}  // namespace yakka
