/*
 * Scripts a caller's keystrokes through the line editor and checks both the message file it leaves
 * and the exact bytes sent to the screen. The fixture queues the keys, runs the editor until a
 * menu choice ends it, then offers the file and the captured output for comparison. Output
 * accumulates across runs within one test, so loops that look at it clear it first, while the file
 * starts empty on each run.
 */
#include "door/message/line_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class LineEditorTest : public test::TerminalFixture<> {
 protected:
  LineEditorTest() {
    state_.run.baud = 2400;
  }

  // The caller types `keys`; the editor runs until they choose S or Q.
  bool Run(const std::string& keys) {
    line_.type(keys);
    const bool saved = RunLineEditor(*terminal_, file_);
    // Keys left over mean the editor returned before the script's last key, so later checks would
    // rest on half a session.
    EXPECT_TRUE(line_.incoming.empty()) << "the editor stopped before the script's end";
    return saved;
  }
  std::string Message() const { return dir_.read("MSGTMP"); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.file(name)); }
  // What the caller saw after the opening text and ruler.
  std::string SentAfterRuler() const {
    // The ruler's end serves as the marker; its four characters are skipped. Without a ruler the
    // result is empty and the comparison fails.
    const size_t ruler = line_.sent.find("---7");
    return ruler == std::string::npos ? "" : line_.sent.substr(ruler + 4);
  }

  std::string file_ = dir_.file("MSGTMP");
};

TEST_F(LineEditorTest, OpensWithTheRulerAndSavesTypedLinesAsTyped) {
  EXPECT_TRUE(Run("Hello sysop,  \rsecond line\r\rs"));
  EXPECT_EQ(Message(), "Hello sysop,  \r\nsecond line\r\n");
  EXPECT_TRUE(line_.sent.starts_with(
      "\r\nEnter a empty-line or press Esc for options.\r\n\r\n    0---------1"))
      << line_.sent;
  EXPECT_EQ(SentAfterRuler(),
            "\r\n01> Hello sysop,  \r\n02> second line\r\n03> "
            "\r\n\r\n(S)ave  (D)elete  (C)ontinue  (L)ist  (Q)uit : \r\n");
}

TEST_F(LineEditorTest, TheSeventyFirstCharacterWrapsTheLine) {
  struct Case {
    const char* name;
    std::string typed;       // without a line end: the wrap ends the line
    std::string written;     // the first line in the file
    std::string carried;     // shown after the next prompt
    // With the 60 a's, 70 characters are on screen when the 71st comes: the blank in column 67 and
    // three c's are rubbed out, which makes 4, and the carried text is those three plus the new c.
    // That blank reaches neither line.
    size_t rubbed_out;       // characters carried off: backspaces, then blanks
  };
  const std::string words = std::string(60, 'a') + " bbbbb cccccccc";  // 75 characters
  const std::string solid(71, 'x');
  const std::string blank_at_2 = "a " + std::string(69, 'z');
  const Case cases[] = {
      {"after the last blank", words, std::string(60, 'a') + " bbbbb", "cccc", 4},
      {"no blank: at column 70", solid, std::string(70, 'x'), "x", 1},
      {"a blank in column 2", blank_at_2, "a", std::string(69, 'z'), 69},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line_.sent.clear();
    // Typed on after the wrap: it lands on line 2.
    const std::string rest = c.typed.substr(71);
    EXPECT_TRUE(Run(c.typed + "\r\rS"));
    EXPECT_EQ(Message(), c.written + "\r\n" + c.carried + rest + "\r\n");
    const std::string shown = c.typed.substr(0, 70);
    EXPECT_NE(line_.sent.find("01> " + shown + std::string(c.rubbed_out, '\b') +
                              std::string(c.rubbed_out, ' ') + "\r\n02> " + c.carried + rest),
              std::string::npos);
  }
}

TEST_F(LineEditorTest, BackspaceRubsOutAndNothingOnAnEmptyLine) {
  // The literal is split before the d because a hex escape would otherwise take it in as another
  // digit. The leading backspace must send nothing, and the two later ones send a backspace,
  // blank, backspace each.
  EXPECT_TRUE(Run("\babc\b\x7f" "d\r\rs"));
  EXPECT_EQ(Message(), "ad\r\n");
  EXPECT_TRUE(SentAfterRuler().starts_with("\r\n01> abc\b \b\b \bd\r\n02> ")) << SentAfterRuler();
}

TEST_F(LineEditorTest, ControlCharactersAreNotText) {
  EXPECT_TRUE(Run("a\x0b" "b\x07" "c\r\rs"));
  EXPECT_EQ(Message(), "abc\r\n");
}

TEST_F(LineEditorTest, EscapeDiscardsTheLineAndQuitKeepsTheFile) {
  // Escape drops the unfinished second line and opens the menu, where x is ignored and q ends the
  // run with false.
  EXPECT_FALSE(Run("kept\rhalf a li\x1bxq"));
  EXPECT_EQ(Message(), "kept\r\n");
  // The next run starts the file empty again.
  EXPECT_FALSE(Run("\rQ"));
  EXPECT_EQ(Message(), "");
}

TEST_F(LineEditorTest, ListShowsTheNumberedLinesAndContinueGoesOn) {
  EXPECT_TRUE(Run("one\rtwo\r\rLcthree\r\rS"));
  EXPECT_EQ(Message(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_NE(SentAfterRuler().find(": \r\n\r\n01> one\r\n02> two\r\n\r\n\r\n(S)ave"),
            std::string::npos);
  EXPECT_NE(SentAfterRuler().find("uit : \r\n\r\n03> three"), std::string::npos);
}

TEST_F(LineEditorTest, DeletingALineRenumbersTheRest) {
  // A scratch file left from earlier must not find its way into the message.
  dir_.write("$TMP$.MSG", "stale");
  EXPECT_TRUE(Run("one\rtwo\rthree\r\rd2\rcfour\r\rs"));
  EXPECT_EQ(Message(), "one\r\nthree\r\nfour\r\n");
  EXPECT_FALSE(Exists("$TMP$.MSG"));
  EXPECT_NE(line_.sent.find("Give line-number of line to delete: 2\r\n\r\nLine deleted..."),
            std::string::npos);
  EXPECT_NE(line_.sent.find("03> four"), std::string::npos);
}

TEST_F(LineEditorTest, DeletingOutOfRangeChangesNothing) {
  // With two lines in the file, 0 and 3 lie just outside the valid numbers on either side. The S
  // after each answer shows that the menu is back.
  for (const char* answer : {"0", "3", "x", "", "-1", "99"}) {
    SCOPED_TRACE(answer);
    line_.sent.clear();
    EXPECT_TRUE(Run(std::string("one\rtwo\r\rD") + answer + "\rS"));
    EXPECT_EQ(Message(), "one\r\ntwo\r\n");
    EXPECT_EQ(line_.sent.find("Line deleted"), std::string::npos);
    EXPECT_FALSE(Exists("$TMP$.MSG"));
  }
}

TEST_F(LineEditorTest, TheMenuWaitsForOneOfItsKeys) {
  EXPECT_FALSE(Run("\rxyz\r \x1bq"));
  // The menu appears once and the ignored keys, Enter and Escape among them, echo nothing.
  EXPECT_EQ(SentAfterRuler(), "\r\n01> \r\n\r\n(S)ave  (D)elete  (C)ontinue  (L)ist  (Q)uit : \r\n");
}

TEST_F(LineEditorTest, NinetyNineLinesFillTheEditor) {
  std::string keys;
  std::string expected;
  for (int i = 1; i <= kEditorMaxLines; ++i) {
    keys += "line " + std::to_string(i) + "\r";
    expected += "line " + std::to_string(i) + "\r\n";
  }
  // Past line 99 no prompt comes, only the menu; after a deletion the
  // caller may type line 99 again.
  keys += "cD1\rclast\rS";
  EXPECT_TRUE(Run(keys));
  expected = expected.substr(expected.find("line 2\r\n")) + "last\r\n";
  EXPECT_EQ(Message(), expected);
  EXPECT_EQ(line_.sent.find("100>"), std::string::npos);
  const std::string full = "\r\nNo more lines, 99 is the maximum...\r\n\r\n(S)ave";
  const size_t first = line_.sent.find(full);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(line_.sent.find(full, first + 1), std::string::npos) << "continue when full";
  // Straight after a deletion the menu follows without the notice that the editor is full.
  EXPECT_NE(line_.sent.find("Line deleted...\r\n\r\n(S)ave"), std::string::npos);
  EXPECT_NE(line_.sent.find("99> last"), std::string::npos);
}

}  // namespace
}  // namespace yakka
