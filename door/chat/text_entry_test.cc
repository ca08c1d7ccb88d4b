#include "door/chat/text_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "door/chat/chat.h"
#include "door/chat/chat_test_fixture.h"
#include "door/chat/split_screen.h"

namespace yakka {
namespace {

// Type goes straight to TypeCharacter and never changes the turn, so a test sets the typist itself
// or calls ChangeTurn first.
class TextEntryTest : public test::ChatTest {
 protected:
  void Type(const std::string& text) {
    for (char c : text) TypeCharacter(*terminal_, session_, static_cast<uint8_t>(c));
  }
  std::string Trimmed(int row) {
    std::string text = Row(row);
    // On a blank row find_last_not_of returns npos, and npos + 1 is 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

// What of the typed characters goes onto the line as one run: text up to
// the first control or Delete, never past column 79. The stops stand at
// places the eight-byte scan, and the byte scan after it, each see.
TEST_F(TextEntryTest, ARunIsTheTextThatFitsOnTheLine) {
  const struct {
    const char* name;
    size_t line;  // characters already on the line
    std::string typed;
    size_t run;
  } cases[] = {
      {"up to a line end", 0, "hello\rworld", 5},
      {"a Delete past the first eight", 0, "abcdefghij\x7fzzzzzzzzzz", 10},
      {"a control in the third eight", 0, "abcdefghijklmnopq\x01rstuvwxyz", 17},
      {"a NUL", 0, std::string("abcdefghi\0jklmnopqr", 20), 9},
      {"bytes above 127 are text", 0, "\x82\xff\xb0\x80\xa0\xfe\xdbxyz\x1b", 10},
      {"as much as the line has room for", 75, "abcdefghijkl", 4},
      {"a full line takes none", 79, "abc", 0},
  };
  for (const auto& c : cases) {
    session_.line.assign(c.line, 'x');
    EXPECT_EQ(RunLength(session_, c.typed), c.run) << c.name;
  }
}

struct WrapCase {
  const char* name;
  std::string before;   // typed first
  char last;            // the character that makes the line too long
  std::string sent;     // what the caller gets for it
  std::string carried;  // the new current line
  std::string row1;     // the finished line as the screens show it
};

TEST_F(TextEntryTest, WordWrapAtColumn79) {
  // In the first case 74 letters and " wxyz" make 79 characters, and "q" is the 80th. The break
  // falls after the space at 75, so five characters move on. "q" was not echoed yet, so the five
  // backspaces wipe "wxyz" and the space before it. In the tab case five spaces bring the line to
  // 80 and "x" to 81; the break at 79 carries " x".
  const WrapCase cases[] = {
      {"a word that does not fit moves whole", std::string(74, 'a') + " wxyz", 'q',
       "\b\b\b\b\b     \r\nwxyzq", "wxyzq", std::string(74, 'a')},
      // The one backspace and space overwrite the 79th character on screen.
      {"79 characters without a space", std::string(79, 'a'), 'b', "\b \r\nb", "b",
       std::string(78, 'a')},
      {"a space at column 79", std::string(78, 'a') + " ", 'b', "\b \r\nb", "b",
       std::string(78, 'a')},
      // The tab's spaces pass column 79 unchecked; the next letter wraps.
      // (the screens wrap the tab's 80th column where they will)
      {"a tab at 75", std::string(75, 'a') + "\t", 'x', "\b\b  \r\n x", " x", ""},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    session_.line.clear();
    session_.typist = Typist::kSysop;
    // Clears rows 1 to 24 only, leaving the status row, so each case starts on an empty screen.
    console_.screen().fill(1, 1, 24, 80, ' ', 7);
    console_.screen().set_cursor(1, 1);
    Type(c.before);
    TakeSent();
    Type(std::string(1, c.last));
    EXPECT_EQ(TakeSent(), c.sent);
    EXPECT_EQ(session_.line, c.carried);
    if (c.row1.empty()) continue;
    EXPECT_EQ(Trimmed(1), c.row1);
    EXPECT_EQ(Trimmed(2), c.carried);
  }
}

// From column 3 the tab adds five spaces. At 16, already on a stop, it adds a full eight, which
// gives 24.
TEST_F(TextEntryTest, TabGoesToTheNextStopOfEight) {
  session_.typist = Typist::kCaller;
  Type("abc\t");
  EXPECT_EQ(session_.line, "abc     ");
  Type("12345678\t");
  EXPECT_EQ(session_.line.size(), 24u);
  EXPECT_EQ(TakeSent(), "abc     12345678        ");
}

TEST_F(TextEntryTest, RunOfTabsWrapsAtTheSecondTabPastColumn79) {
  session_.typist = Typist::kCaller;
  // With abbreviations on, each tab also searches the line for a word end, the work that an
  // endless line would make ever slower.
  session_.state.settings.abbreviations = true;
  // The first tab past 79 waits for the next character; a further tab is
  // that character, so the line never grows past one tab stop beyond 79.
  Type(std::string(75, 'a') + "\t");
  EXPECT_EQ(session_.line.size(), 80u);
  // A tab that finds 80 characters wraps first: one space is carried over and the tab then fills
  // the new line to 8.
  Type(std::string(5000, '\t'));
  EXPECT_LE(session_.line.size(), 79u + 8u);
  Type("x");
  EXPECT_LE(session_.line.size(), 79u);
}

TEST_F(TextEntryTest, BackspaceStopsAtTheStartOfTheLine) {
  session_.typist = Typist::kSysop;
  for (const std::string erase : {"\b", "\x7f"}) {
    Type("ab" + erase + erase + erase);
    EXPECT_EQ(TakeSent(), "ab\b \b\b \b");
    // Never back into a line that was wrapped.
    Type(std::string(80, 'a') + erase + erase);
    EXPECT_EQ(TakeSent().substr(79), "\b \r\na\b \b");
    EXPECT_EQ(session_.line, "");
  }
}

TEST_F(TextEntryTest, RefusedCodesBellAndKeepTheLine) {
  session_.typist = Typist::kCaller;
  Type("x\x01\x06\x07\n\x0b\f");
  EXPECT_EQ(TakeSent(), "x\a\a\a\a\a\a");
  EXPECT_EQ(session_.line, "x");
  // Escape and high codes are text.
  Type("\x1b\xe1");
  EXPECT_EQ(session_.line, "x\x1b\xe1");
}

// With nothing typed there is no word to end, so the return sends the line end alone.
TEST_F(TextEntryTest, CarriageReturnOnAnEmptyLineIsABareLineEnd) {
  session_.typist = Typist::kSysop;
  Type("\r");
  EXPECT_EQ(TakeSent(), "\r\n");
}

TEST_F(TextEntryTest, TurnChangesWithoutAutoprompt) {
  console_.type("hi");
  line_.type("yo");
  // Escape comes later through the poller. Queued right behind "hi" it would end the chat before
  // the caller's turn, since the sysop's keys are read first.
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  // The sysop's keys come first, though the caller's were waiting too.
  EXPECT_EQ(TakeSent(), Sysop() + "hi" + "\r\n" + User() + "yo");
  EXPECT_EQ(Trimmed(1), "hi");
  EXPECT_EQ(Trimmed(2), "yo");
}

TEST_F(TextEntryTest, TurnChangesWithAutoprompt) {
  state_.settings.autoprompt = true;
  console_.type("hi");
  line_.type("yo");
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  // The second prompt follows two line ends: one closes "hi", the other belongs to the prompt.
  // That leaves row 4 empty.
  EXPECT_EQ(TakeSent(), "\r\n" + System() + "[Sam]\r\n" + Sysop() + "hi" + "\r\n" + "\r\n" +
                            System() + "[Joe]\r\n" + User() + "yo");
  const char* rows[] = {"", "[Sam]", "hi", "", "[Joe]", "yo"};
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(Trimmed(row), rows[row - 1]) << row;
}

class SplitScreenTest : public TextEntryTest {
 protected:
  // The mode is switched on before the windows are drawn, and the set-up bytes are dropped so that
  // tests see only their own output.
  SplitScreenTest() {
    state_.settings.split_screen = true;
    SetUpSplitScreen(*terminal_, session_);
    TakeSent();
  }
};

// A bar is 79 wide. " Joe Caller " takes 12, leaving 67: 33 on the left and the odd one on the
// right. " Sam Sysop " takes 11, leaving 34 on each side. An overlong name does not widen the bar.
TEST_F(SplitScreenTest, BarsCentreTheNames) {
  const std::string fill(1, static_cast<char>(176));
  std::string bar;
  for (int i = 0; i < 33; ++i) bar += fill;
  bar += " Joe Caller ";
  for (int i = 0; i < 34; ++i) bar += fill;
  EXPECT_EQ(SplitScreenBar("Joe Caller"), bar);
  EXPECT_EQ(SplitScreenBar(std::string(100, 'n')).size(), 79u);

  SetUpSplitScreen(*terminal_, session_);
  const std::string bar_colour = Colour(state_.settings.bar);
  const std::string plain = ColourSequence(true, 7, 0);
  EXPECT_EQ(TakeSent(), plain + "\f" + At(1, 1) + bar_colour + SplitScreenBar("Sam Sysop") +
                            At(13, 1) + bar_colour + bar + At(2, 1) + plain);
  EXPECT_EQ(Row(13).substr(0, 79), bar);
  EXPECT_EQ(Trimmed(1).substr(34, 11), " Sam Sysop ");
}

TEST_F(SplitScreenTest, NothingWithoutAnsi) {
  state_.run.ansi = false;
  SetUpSplitScreen(*terminal_);
  EXPECT_EQ(TakeSent(), "");
}

TEST_F(SplitScreenTest, TurnChangeMovesToTheOwnWindowAndKeepsTheLines) {
  ChangeTurn(*terminal_, session_, Typist::kSysop);
  Type("abc");
  ChangeTurn(*terminal_, session_, Typist::kCaller);
  Type("x");
  ChangeTurn(*terminal_, session_, Typist::kSysop);
  Type("d");
  // Coming back, the cursor goes to column 4, just after the three characters of the saved "abc".
  EXPECT_EQ(TakeSent(), At(2, 1) + Sysop() + "abc" + At(14, 1) + User() + "x" + At(2, 4) +
                            Sysop() + "d");
  EXPECT_EQ(session_.saved_caller_line, "x");
  EXPECT_EQ(Trimmed(2), "abcd");
  EXPECT_EQ(Trimmed(14), "x");
}

// Each window has eleven rows. The return on the last one moves that line to the first row, clears
// the others and goes on from the second row.
TEST_F(SplitScreenTest, FullWindowsStartAgainFromTheTop) {
  struct WindowCase {
    Typist typist;
    int first, last;
  };
  for (const WindowCase& w : {WindowCase{Typist::kSysop, 2, 12}, WindowCase{Typist::kCaller, 14, 24}}) {
    SetUpSplitScreen(*terminal_, session_);
    ChangeTurn(*terminal_, session_, w.typist);
    for (int row = w.first; row <= w.last; ++row) Type("line " + std::to_string(row) + "\r");
    EXPECT_EQ(Trimmed(w.first), "line " + std::to_string(w.last));
    for (int row = w.first + 1; row <= w.last; ++row) EXPECT_EQ(Trimmed(row), "") << row;
    EXPECT_EQ(console_.screen().cursor_row(), w.first + 1);
    Type("more");
    EXPECT_EQ(Trimmed(w.first + 1), "more");
    // The bars and the status row stay.
    EXPECT_EQ(Row(1)[0], static_cast<char>(176));
    EXPECT_EQ(Row(13)[0], static_cast<char>(176));
  }
}

TEST_F(SplitScreenTest, LineEndOnTheLastRowSendsTheLineOnTheFirst) {
  ChangeTurn(*terminal_, session_, Typist::kSysop);
  // Puts the window on its last row directly, without typing ten lines first.
  session_.sysop_row = 12;
  Type("done");
  TakeSent();
  Type("\r");
  // The line is padded to 79 characters, 4 and 75, which overwrites the old first row; clearing
  // therefore starts at row 3.
  EXPECT_EQ(TakeSent(), At(2, 1) + Sysop() + "done" + std::string(75, ' ') + ClearRows(3, 12) +
                            At(3, 1));
  EXPECT_EQ(session_.sysop_row, 3);
}

TEST_F(SplitScreenTest, WrapOnTheLastRow) {
  ChangeTurn(*terminal_, session_, Typist::kCaller);
  session_.caller_row = 24;
  Type(std::string(74, 'a') + " wxyz");
  TakeSent();
  Type("q");
  // All rows are cleared, so no backspaces are needed; the kept part goes to row 14 and the
  // carried word to row 15.
  EXPECT_EQ(TakeSent(), ClearRows(14, 24) + At(14, 1) + User() + std::string(74, 'a') + " " +
                            At(15, 1) + "wxyzq");
  EXPECT_EQ(session_.caller_row, 15);
  EXPECT_EQ(session_.saved_caller_line, "wxyzq");
  // Elsewhere in the window the wrap wipes the word and goes one row down.
  Type(std::string(74, 'b') + "q");
  // "wxyzq" and 74 letters fill the line to 79. Without a space the break falls there, so "q"
  // alone moves to row 16.
  EXPECT_EQ(TakeSent(), std::string(74, 'b') + "\b " + At(16, 1) + User() + "q");
}

}  // namespace
}  // namespace yakka
