#include "door/chat/capture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "door/chat/chat_test_fixture.h"
#include "door/chat/sysop_actions.h"

namespace yakka {
namespace {

class CaptureTest : public test::ChatTest {
 protected:
  CaptureTest() {
    state_.settings.capture = true;
    state_.run.ansi = false;
    AttachCapture(*terminal_);
  }
  // The file as it is once the terminal caught up with its input.
  std::string File() {
    terminal_->flush();
    return dir_.exists("YAKKA.CAP") ? dir_.read("YAKKA.CAP") : "";
  }
};

TEST_F(CaptureTest, TheFileGrowsOneOutputBehind) {
  for (const char* text : {"a", "b", "\r\n"}) terminal_->send(text);
  EXPECT_EQ(File(), "");
  terminal_->send("c");
  EXPECT_EQ(File(), "ab\r\n");
  // A form feed is written, with what follows it in the same text, at the next text.
  terminal_->send("d\fe");
  EXPECT_EQ(File(), "ab\r\n");
  terminal_->send("f");
  EXPECT_EQ(File(), "ab\r\ncd\fe");
}

TEST_F(CaptureTest, ALocalOnlyEchoIsCapturedAsSent) {
  terminal_->send("x\r\n", false);
  terminal_->send("y");
  EXPECT_EQ(File(), "x\r\n");
}

TEST_F(CaptureTest, SplitScreenAndCaptureOffEmptyTheBuffer) {
  terminal_->send("lost\r\n");
  state_.settings.split_screen = true;
  terminal_->send("split\r\n");
  state_.settings.split_screen = false;
  terminal_->send("back\r\n");
  terminal_->send("!");
  EXPECT_EQ(File(), "back\r\n");

  // "[CAPTURE OFF]" is sent but never reaches the file, nor the "!" still
  // waiting in front of it.
  ToggleCapture(*terminal_, session_);
  terminal_->send("later\r\n");
  session_.capture() = true;
  terminal_->send("on\r\n");
  terminal_->send("?");
  EXPECT_EQ(File(), "back\r\non\r\n");
}

TEST_F(CaptureTest, TheNamedFileIsAppended) {
  state_.settings.capture_file = dir_.file("chat.txt");
  dir_.write("chat.txt", "before\r\n");
  terminal_->send("now\r\n");
  terminal_->send("x");
  terminal_->flush();
  EXPECT_EQ(dir_.read("chat.txt"), "before\r\nnow\r\n");
}

// The file stays open between lines, yet one the sysop removed or another
// node wrote to in between still gets every line, after the others'.
TEST_F(CaptureTest, OpenBetweenLinesYetRemovalAndOtherWritersAreKept) {
  terminal_->send("one\r\n");
  terminal_->send("two\r\n");
  EXPECT_EQ(File(), "one\r\n");
  files_.append(dir_.file("YAKKA.CAP"), "node 2\r\n");
  terminal_->send("three\r\n");
  EXPECT_EQ(File(), "one\r\nnode 2\r\ntwo\r\n");
  std::remove(dir_.file("YAKKA.CAP").c_str());
  terminal_->send("four\r\n");
  EXPECT_EQ(File(), "three\r\n");
  // The end of the run writes what the terminal held back.
  terminal_->send("x");
  terminal_.reset();
  EXPECT_EQ(dir_.read("YAKKA.CAP"), "three\r\nfour\r\n");
}

}  // namespace
}  // namespace yakka
