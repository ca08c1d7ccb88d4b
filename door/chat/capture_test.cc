#include "door/chat/capture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "door/chat/chat_test_fixture.h"
#include "door/chat/sysop_actions.h"
#include "door/door_error.h"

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

// A name changed during the run takes the lines from then on; the file
// under the old name keeps its own.
TEST_F(CaptureTest, ANewNameTakesTheLinesFromThenOn) {
  terminal_->send("one\r\n");
  terminal_->send("two\r\n");
  state_.settings.capture_file = dir_.file("chat.txt");
  terminal_->send("three\r\n");
  state_.settings.capture_file.clear();
  terminal_->send("!");
  File();
  EXPECT_EQ(dir_.read("YAKKA.CAP"), "one\r\nthree\r\n");
  EXPECT_EQ(dir_.read("chat.txt"), "two\r\n");
}

// The first line's write is the first write: a file that cannot be made
// fails there, before the rest of the banner.
TEST_F(CaptureTest, AFileInAMissingDirectoryFailsAtTheFirstLine) {
  state_.settings.capture_file = dir_.file("gone/YAKKA.CAP");
  terminal_->send("\frule\r\n");
  try {
    terminal_->send("  YAKKA");
    FAIL() << "the first line's write is fatal";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

// The file stays open between lines, yet one the sysop removed, moved or
// replaced, or another node wrote to in between, still gets every line.
TEST_F(CaptureTest, OpenBetweenLinesYetTheNameGetsEveryLine) {
  terminal_->send("one\r\n");
  terminal_->send("two\r\n");
  EXPECT_EQ(File(), "one\r\n");
  files_.append(dir_.file("YAKKA.CAP"), "node 2\r\n");
  terminal_->send("three\r\n");
  EXPECT_EQ(File(), "one\r\nnode 2\r\ntwo\r\n");
  std::remove(dir_.file("YAKKA.CAP").c_str());
  terminal_->send("four\r\n");
  EXPECT_EQ(File(), "three\r\n");
  // Moved away, or replaced by another file: the rest goes to the name.
  std::rename(dir_.file("YAKKA.CAP").c_str(), dir_.file("YAKKA.OLD").c_str());
  terminal_->send("five\r\n");
  EXPECT_EQ(File(), "four\r\n");
  EXPECT_EQ(dir_.read("YAKKA.OLD"), "three\r\n");
  dir_.write("other", "");
  std::rename(dir_.file("other").c_str(), dir_.file("YAKKA.CAP").c_str());
  terminal_->send("six\r\n");
  EXPECT_EQ(File(), "five\r\n");
  EXPECT_EQ(dir_.read("YAKKA.OLD"), "three\r\n");
  // The end of the run writes what the terminal held back.
  terminal_->send("x");
  terminal_.reset();
  EXPECT_EQ(dir_.read("YAKKA.CAP"), "five\r\nsix\r\n");
}

}  // namespace
}  // namespace yakka
