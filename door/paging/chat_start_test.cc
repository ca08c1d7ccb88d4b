/*
 * Checks the exact bytes OpenChat sends before the chat loop: colour sequences, form feeds,
 * greeting and status lines, with and without display files. The fixture supplies the terminal,
 * its state and a display directory; each test changes the state, calls OpenChat and compares what
 * was sent on the line.
 */
#include "door/paging/chat_start.h"

#include <gtest/gtest.h>

#include <memory>

#include "door/output/ansi_sequences.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

class ChatStartTest : public test::TerminalFixture<> {
 protected:
  ChatStartTest() {
    // ANSI on gives the coloured output and the .ANS files; the second test turns it off halfway.
    state_.run.ansi = true;
    state_.caller.first_name = "Joe";
    state_.bbs.sysop_first_name = "Sam";
    state_.bbs.display_directory = dir_.path() + "/";
  }
  std::string C(int fg, int bg) const { return ColourSequence(true, fg, bg); }

};

TEST_F(ChatStartTest, GreetingAndStatusLines) {
  struct Case {
    ChatOpening opening;
    bool capture, autoprompt;
    std::string expected;
  };
  const std::string start = C(7, 0) + "\f" + C(10, 0) + "\fHello Joe, this is Sam";
  // System colour 12 on the bar's foreground 15, of which only 7 counts.
  const std::string status = C(12, 7);
  const Case cases[] = {
      {ChatOpening::kAnswered, false, false,
       start + " speaking, what's up?\r\n\r\n" + C(7, 0) + "\r\n" + status + "ANSI Graphics enabled\r\n"},
      {ChatOpening::kForced, true, true,
       start + " breaking in for a chat...\r\n" + C(7, 0) + "\r\n" + status + "ANSI Graphics enabled\r\n" +
           status + "Capture is activated\r\n" + C(12, 0) + "Autoprompting is activated\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Both cases share one terminal, so the output is cleared and the flag set to 255 again; the
    // zero expected below then proves that this call reset it.
    line_.sent.clear();
    state_.caller.wants_chat = 255;
    state_.settings.capture = c.capture;
    state_.settings.autoprompt = c.autoprompt;
    OpenChat(*terminal_, c.opening);
    EXPECT_EQ(line_.sent, c.expected);
    EXPECT_EQ(state_.caller.wants_chat, 0);
  }
}

TEST_F(ChatStartTest, DisplayFilesReplaceTheGreeting) {
  dir_.write("START!.ANS", "Here I am");
  dir_.write("FORCED!.ANS", "Breaking in");
  OpenChat(*terminal_, ChatOpening::kAnswered);
  const std::string shown = C(7, 0) + "\fHere I am\r\n" + C(7, 0) + "\r\n";
  // Only the start is compared, because status lines follow the display file.
  EXPECT_EQ(line_.sent.substr(0, shown.size()), shown);
  line_.sent.clear();
  state_.run.ansi = false;  // FORCED!.ASC is missing: the built-in greeting
  OpenChat(*terminal_, ChatOpening::kForced);
  EXPECT_EQ(line_.sent, "\f\fHello Joe, this is Sam breaking in for a chat...\r\n\r\n");
}

}  // namespace
}  // namespace yakka
