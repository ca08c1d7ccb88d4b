#include "door/chat/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "door/chat/abbreviations.h"
#include "door/chat/capture.h"
#include "door/chat/chat_test_fixture.h"

namespace yakka {
namespace {

class ChatLoopTest : public test::ChatTest {};

TEST_F(ChatLoopTest, EscapeFromTheCallerEndsNothingOnlyTheLocalOneEnds) {
  line_.type("a\x1b");
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  // The caller's lone ESC began a sequence that never came: nothing of it
  // goes back to her.
  EXPECT_EQ(TakeSent(), User() + "a");
}

TEST_F(ChatLoopTest, TheCallersSequencesComeBackAsTheScreenCarriesThemOut) {
  line_.type("x\x1b[31mred\x1bOP\x1b[11~\x1b]0;title\x07\x1b" "c!");
  poller_.at(1000, [&] { console_.type("\x1b"); });
  RunChat(*terminal_);
  EXPECT_EQ(TakeSent(), User() + "x\x1b[31mredP!");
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

// A line that hands out what the caller typed in spans of `chunk`
// characters (0: one at a time through received() only, as a line without
// spans does).
class ChunkLine : public test::FakeLine {
 public:
  size_t chunk = 0;
  std::string_view waiting() override {
    view_.assign(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(std::min(chunk, incoming.size())));
    return view_;
  }
  void take(size_t count) override { incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(count)); }

 private:
  std::string view_;
};

struct ChatOutcome {
  std::string sent;
  std::string screen;
  std::string capture;
  bool operator==(const ChatOutcome&) const = default;
};

// A whole chat: the caller pastes `caller` at once, the sysop pastes a few
// lines a second later, the caller pastes `caller` again, and Escape ends
// it. With `chunk` 0 the sysop's keys come one at a time, a millisecond
// apart, so that each is taken on its own.
ChatOutcome RunPastedChat(size_t chunk, bool split, bool capture, bool abbreviations, bool ansi) {
  test::ScratchDir dir;
  DoorState state;
  state.caller.full_name = "Joe Caller";
  state.caller.first_name = "Joe";
  state.caller.city = "Springfield";
  state.caller.time_total = 60;
  state.bbs.sysop_name = "Sam Sysop";
  state.bbs.sysop_first_name = "Sam";
  state.run.ansi = ansi;
  state.run.system_directory = dir.path() + "/";
  state.settings.split_screen = split;
  state.settings.capture = capture;
  state.settings.abbreviations = abbreviations;
  dir.write("YAKKA.ABV", "brb\r\nbe right back\r\nlong one\r\n" + std::string(70, 'x') + " tail\r\n");
  test::FakeConsole console;
  test::FakeClock clock;
  Files files{PathResolver(Environment{})};
  ChunkLine line;
  line.chunk = chunk;
  test::FakePoller poller(clock);
  DoorServices services;
  services.console = &console;
  services.clock = &clock;
  services.files = &files;
  services.line = &line;
  BuildAbbreviationTable(state, files, clock);
  Terminal terminal(state, services);
  terminal.set_poll_function([&](pollfd* fds, nfds_t n, int timeout) { return poller(fds, n, timeout); });
  AttachCapture(terminal);

  std::string words;
  for (int i = 0; i < 40; ++i) words += (i % 7 == 3 ? "brb " : i % 11 == 5 ? "long one " : "words and more ");
  const std::string caller = "hello /n there\r" + words + "\b\bxy\tz\x07\x82\xff" + std::string(100, 'w') +
                             "\r" + words + "\r\x1b[2Jq\x0b\x06A";
  line.type(caller);
  std::vector<Key> sysop;
  for (char c : "sysop here brb and /t\b\bthen " + words.substr(0, 150) + "\r" + std::string(90, 's'))
    sysop.push_back(Key::Char(static_cast<uint8_t>(c)));
  sysop.push_back(Key::Extended(scan::kHome));  // no command: a beep
  for (char c : std::string("after\r")) sysop.push_back(Key::Char(static_cast<uint8_t>(c)));
  if (chunk == 0) {
    for (size_t i = 0; i < sysop.size(); ++i) poller.at(1000 + static_cast<int64_t>(i), [&, i] { console.keys.push_back(sysop[i]); });
  } else {
    poller.at(1000, [&] { console.keys.insert(console.keys.end(), sysop.begin(), sysop.end()); });
  }
  poller.at(2000, [&] { line.type(caller); });
  poller.at(3000, [&] { console.type("\x1b"); });
  RunChat(terminal);
  terminal.send("\r\n");  // the capture is one output behind
  terminal.send("");
  terminal.flush();
  ChatOutcome outcome;
  outcome.sent = line.sent;
  for (int row = 1; row <= 25; ++row) outcome.screen += console.screen().row_text(row) + "\n";
  outcome.capture = dir.exists("YAKKA.CAP") ? dir.read("YAKKA.CAP") : "";
  return outcome;
}

// The caller's characters taken in runs of any length, and the sysop's
// pasted keys as runs, give the caller, the sysop's screen and the capture
// file the very same bytes as taken one by one, in every mode.
TEST(ChatRunsTest, RunsOfAnyLengthMatchOneCharacterAtATime) {
  for (const auto& [split, capture, abbreviations, ansi] :
       {std::tuple{false, false, false, true}, std::tuple{false, true, true, true},
        std::tuple{false, true, false, false}, std::tuple{false, false, true, false},
        std::tuple{true, false, false, true}, std::tuple{true, true, true, true},
        std::tuple{true, false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "split " << split << " capture " << capture << " abbreviations "
                                      << abbreviations << " ansi " << ansi);
    const ChatOutcome one_by_one = RunPastedChat(0, split, capture, abbreviations, ansi);
    if (capture && !split) {
      EXPECT_NE(one_by_one.capture, "");
    }
    for (size_t chunk : {1u, 2u, 7u, 80u, 4096u}) {
      SCOPED_TRACE(chunk);
      const ChatOutcome runs = RunPastedChat(chunk, split, capture, abbreviations, ansi);
      EXPECT_EQ(runs.sent, one_by_one.sent);
      EXPECT_EQ(runs.screen, one_by_one.screen);
      EXPECT_EQ(runs.capture, one_by_one.capture);
    }
  }
}

}  // namespace
}  // namespace yakka
