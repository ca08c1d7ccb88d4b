#include "door/chat/chat.h"

#include <gtest/gtest.h>

#include "door/chat/chat_test_fixture.h"

namespace yakka {
namespace {

class ChatLoopTest : public test::ChatTest {};

TEST_F(ChatLoopTest, EscapeFromTheCallerIsTextOnlyTheLocalOneEnds) {
  line_.type("a\x1b");
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  EXPECT_EQ(TakeSent(), User() + "a\x1b");
}

TEST_F(ChatLoopTest, AByteZeroFromTheCallerIsNothing) {
  line_.incoming.push_back(0);
  line_.type("b");
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  EXPECT_EQ(TakeSent(), User() + "b");
}

TEST_F(ChatLoopTest, AfterACommandKeyOnlyTheCallerGetsAPrompt) {
  state_.settings.autoprompt = true;
  line_.type("yo");
  poller_.at(1000, [&] {
    console_.keys.push_back(Key::Extended(scan::kHome));  // not a command key
    console_.type("h");
  });
  poller_.at(2000, [&] { line_.type("x"); });
  poller_.at(3000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  const std::string caller_prompt = "\r\n" + System() + "[Joe]\r\n" + User();
  EXPECT_EQ(TakeSent(), caller_prompt + "yo" + Sysop() + "h" + "\r\n" + caller_prompt + "x");
  EXPECT_EQ(console_.beeps, 1);
}

TEST_F(ChatLoopTest, WaitsInPollAndNeverSpins) {
  terminal_->enable_watch();
  poller_.at(5000, [&] { line_.type("z"); });
  poller_.at(9000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  EXPECT_EQ(TakeSent(), User() + "z");
  for (int timeout : poller_.timeouts()) EXPECT_GT(timeout, 0);
  EXPECT_LE(poller_.timeouts().size(), 12u);
}

TEST_F(ChatLoopTest, SplitScreenCommandKeyGivesTheCallersLineBack) {
  state_.settings.split_screen = true;
  line_.type("abc");
  poller_.at(1000, [&] {
    console_.keys.push_back(Key::Extended(scan::kUp));
    console_.type("s");
  });
  poller_.at(2000, [&] { line_.type("d"); });
  poller_.at(3000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  // The sysop writes in the upper window, the caller goes on after "abc".
  EXPECT_EQ(TakeSent(), At(14, 1) + User() + "abc" + At(2, 1) + Sysop() + "s" + At(14, 4) +
                            User() + "d");
}

}  // namespace
}  // namespace yakka
