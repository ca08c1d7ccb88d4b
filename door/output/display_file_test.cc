/*
 * Runs display files through a terminal with a fake line and console and compares the exact bytes
 * sent to the caller. Each test writes its file first and then calls show_display_file. Keys are
 * read during that call, so they are queued, or scheduled on the poller, before it starts.
 */
#include "door/output/display_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"
#include "door/output/text_lines.h"

namespace yakka {
namespace {

class DisplayFileTest : public test::TerminalFixture<> {
 protected:
  // The slash is needed because DisplayFileName joins directory and name without adding one. The
  // first name is what caller code W expands to.
  DisplayFileTest() {
    state_.bbs.display_directory = dir_.path() + "/";
    state_.caller.first_name = "Joe";
  }

};

TEST_F(DisplayFileTest, ChosenByAnsiModeAndMissingIsNotShown) {
  dir_.write("FINISH!.ANS", "ansi\r\n");
  state_.run.ansi = false;
  EXPECT_FALSE(terminal_->show_display_file("FINISH!")) << "only FINISH!.ASC counts";
  EXPECT_EQ(line_.sent, "");
  state_.run.ansi = true;
  EXPECT_TRUE(terminal_->show_display_file("FINISH!"));
  EXPECT_EQ(line_.sent, "ansi\r\n");
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 5), "ansi ");
}

// A bare LF, a CR LF and a last line with no line end all go out ending in CR LF.
TEST_F(DisplayFileTest, EveryLineGoesOutWithCodesAndLineEnds) {
  dir_.write("START!.ASC", "Hi \x06W\nsecond\r\nlast");
  EXPECT_TRUE(terminal_->show_display_file("START!"));
  EXPECT_EQ(line_.sent, "Hi Joe\r\nsecond\r\nlast\r\n");
}

TEST_F(DisplayFileTest, OverlongLinesArriveWholeWithTheirCodes) {
  // The file is read a piece at a time; a line longer than a piece must
  // still go out as one line, its codes replaced across the cut.
  const size_t cut = TextLines::kMaxLine;
  // One byte short of a piece, so the code ends the first piece and its W opens the next.
  // SendFileLines has to hold the code back and put it before the W, or neither half would be
  // replaced.
  const std::string before_code(cut - 1, 'x');  // the code is the piece's last byte
  const std::string after(100, 'y');
  struct Case {
    const char* name;
    std::string file;
    std::string sent;
  };
  const Case cases[] = {
      {"code across the cut", before_code + "\x06W" + after + "\r\nnext\r\n",
       before_code + "Joe" + after + "\r\nnext\r\n"},
      {"overlong last line without a line end", std::string(cut + 10, 'z'), std::string(cut + 10, 'z') + "\r\n"},
      {"exactly a piece, then the end", std::string(cut, 'w'), std::string(cut, 'w') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake line keeps adding to what was sent, so each case starts from empty.
    line_.sent.clear();
    dir_.write("BIG!.ASC", c.file);
    EXPECT_TRUE(terminal_->show_display_file("BIG!"));
    EXPECT_EQ(line_.sent.size(), c.sent.size());
    EXPECT_TRUE(line_.sent == c.sent);
  }
}

TEST_F(DisplayFileTest, SStopsAfterAWholeOverlongLineNotAPiece) {
  dir_.write("BIG!.ASC", std::string(TextLines::kMaxLine + 10, 'x') + "\n2\n");
  line_.type("s");
  EXPECT_TRUE(terminal_->show_display_file("BIG!"));
  EXPECT_EQ(line_.sent, std::string(TextLines::kMaxLine + 10, 'x') + "\r\n");
}

TEST_F(DisplayFileTest, SOnEitherKeyboardStopsAfterTheCurrentLine) {
  dir_.write("LONG!.ASC", "1\n2\n3\n4\n");
  line_.type("xs");  // x is dropped and does not pause it
  EXPECT_TRUE(terminal_->show_display_file("LONG!"));
  EXPECT_EQ(line_.sent, "1\r\n2\r\n");

  line_.sent.clear();
  console_.type("S");
  line_.type("x");
  EXPECT_TRUE(terminal_->show_display_file("LONG!"));
  EXPECT_EQ(line_.sent, "1\r\n");
  EXPECT_EQ(line_.incoming.size(), 1u) << "the local key was taken first";
}

TEST_F(DisplayFileTest, PauseCodeWaitsForEnterThenSendsTheLineEnd) {
  dir_.write("PAUSE!.ASC", "press enter\x01\nafter\n");
  std::string sent_before_enter;
  // The callback copies what has been sent before it types Enter, which shows that the pause comes
  // ahead of the line end.
  poller_.at(3000, [&] {
    sent_before_enter = line_.sent;
    line_.type("\r");
  });
  EXPECT_TRUE(terminal_->show_display_file("PAUSE!"));
  EXPECT_EQ(sent_before_enter, "press enter");
  EXPECT_EQ(line_.sent, "press enter\r\nafter\r\n");
}

}  // namespace
}  // namespace yakka
