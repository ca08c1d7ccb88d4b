#include "door/output/display_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class DisplayFileTest : public test::TerminalFixture<> {
 protected:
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

TEST_F(DisplayFileTest, EveryLineGoesOutWithCodesAndLineEnds) {
  dir_.write("START!.ASC", "Hi \x06W\nsecond\r\nlast");
  EXPECT_TRUE(terminal_->show_display_file("START!"));
  EXPECT_EQ(line_.sent, "Hi Joe\r\nsecond\r\nlast\r\n");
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
