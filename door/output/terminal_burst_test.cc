// A burst of typing through the terminal: the caller's echo goes in pieces
// while more keys wait, the local screen is redrawn once per burst, and the
// end of a burst is never held back.
#include <gtest/gtest.h>

#include <string>

#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

// Counts the writes on the line: each is a system call on a real one.
class CountingLine : public test::FakeLine {
 public:
  int sends = 0;
  void send(std::string_view bytes) override {
    ++sends;
    FakeLine::send(bytes);
  }
};

class TerminalBurstTest : public test::TerminalFixture<CountingLine> {};

TEST_F(TerminalBurstTest, APasteIsEchoedInOnePieceAndDrawnOnce) {
  const std::string pasted(200, 'p');
  line_.type(pasted + "\r");
  std::string line;
  EXPECT_EQ(terminal_->read_line(line, 250), pasted);
  EXPECT_EQ(line_.sent, pasted + "\r\n") << "every byte reaches the caller";
  EXPECT_LE(line_.sends, 2) << "the echo went a character at a time";
  EXPECT_LE(console_.presents, 2) << "the screen was redrawn per character";
  EXPECT_EQ(Row(1), pasted.substr(0, 80));

  // The next wait brings the screen up to date.
  const int before = console_.presents;
  terminal_->pause_until(clock_.monotonic_ms() + 10);
  EXPECT_GT(console_.presents, before);
}

TEST_F(TerminalBurstTest, KeysAtTypingPaceAreEchoedAtOnce) {
  std::string sent_before_second_key;
  poller_.at(100, [&] { line_.type("a"); });
  poller_.at(200, [&] {
    sent_before_second_key = line_.sent;
    line_.type("\r");
  });
  std::string line;
  EXPECT_EQ(terminal_->read_line(line, 10), "a");
  EXPECT_EQ(sent_before_second_key, "a") << "the last key of a burst was held";
}

TEST_F(TerminalBurstTest, SysopTypingAheadHoldsTheEchoOnlyUntilTheLastKey) {
  // The caller's own queued keys must not hold the sysop's echo back.
  line_.type("c");
  console_.type("hi\r");
  const std::string got = terminal_->read_local_line(10);
  EXPECT_EQ(got, "hi");
  terminal_->send("!");
  EXPECT_EQ(line_.sent, "!") << "a text after the burst went at once";
}

TEST_F(TerminalBurstTest, HeldTextGoesBeforeTheLineIsGivenAway) {
  line_.type("xyz");
  EXPECT_EQ(terminal_->received(), 'x');
  terminal_->send("echo");
  EXPECT_EQ(line_.sent, "") << "held while the caller's keys wait";
  terminal_->flush();
  EXPECT_EQ(line_.sent, "echo");

  terminal_->send("more");
  terminal_.reset();  // the door's end sends what is held
  EXPECT_EQ(line_.sent, "echomore");
}

}  // namespace
}  // namespace yakka
