// The console's side of a conversation, fed the door's frames by hand.
#include "common/sharing/console_session.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

namespace cp = console_protocol;
using Kind = ConsoleEvent::Kind;

// Builds a frame as if already read, so tests can hand the session payloads without going through
// a reader.
cp::Frame Door(cp::FrameType type, std::string payload = "") { return {type, std::move(payload)}; }

std::string Hello(uint8_t version) {
  cp::DoorHello hello;
  hello.version = version;
  hello.node = 4;
  hello.program = "yakka";
  std::string payload = cp::EncodeDoorHello(hello);
  return payload;
}

// What the session queued, as the door's reader cuts it.
std::vector<cp::Frame> Sent(ConsoleSession& session) {
  // A reader on the door's side breaks on frame types a console may not send, so the check of
  // broken() below also covers the kind of frame the session queued. Taking the frames empties the
  // queue, and a second call shows only what was queued since.
  cp::FrameReader reader(cp::FrameReader::Side::kDoorReads);
  for (const std::string& frame : session.take_outgoing()) reader.feed(frame);
  std::vector<cp::Frame> frames;
  while (std::optional<cp::Frame> frame = reader.next()) frames.push_back(*frame);
  EXPECT_FALSE(reader.broken());
  return frames;
}

// Throws away the queued hello, so that Sent() in the tests shows only what they caused
// themselves.
ConsoleSession Greeted(cp::ConsoleHello hello = {}) {
  ConsoleSession session(hello, 0);
  session.take(Door(cp::FrameType::kDoorHello, Hello(cp::kVersion)));
  session.take_outgoing();
  return session;
}

TEST(ConsoleSession, SaysHelloFirstAndTakesOnlyADoorOfItsVersion) {
  cp::ConsoleHello hello;
  hello.mode = cp::Mode::kWatch;
  hello.cols = 132;
  ConsoleSession session(hello, 0);
  std::vector<cp::Frame> sent = Sent(session);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].type, cp::FrameType::kConsoleHello);
  EXPECT_EQ(cp::DecodeConsoleHello(sent[0].payload)->mode, cp::Mode::kWatch);
  EXPECT_EQ(cp::DecodeConsoleHello(sent[0].payload)->cols, 132);

  struct Case {
    std::string payload;
    bool greeted;
    SessionEnd end;
    std::string message;
  };
  // The expected message spells out versions 2 and 1, so it must be changed together with
  // kVersion. The last payload is a single byte, too short for a hello, and counts as no answer
  // and not as a wrong version.
  const Case cases[] = {
      {Hello(cp::kVersion), true, SessionEnd::kNone, ""},
      {Hello(cp::kVersion + 1), false, SessionEnd::kWrongVersion,
       "the door speaks console protocol version 2, this console 1"},
      {"\x01", false, SessionEnd::kNoAnswer, "no door answered"},
  };
  for (const Case& c : cases) {
    // Each case needs a session of its own, because one that has ended takes no further frame.
    ConsoleSession s({}, 0);
    std::vector<ConsoleEvent> events = s.take(Door(cp::FrameType::kDoorHello, c.payload));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, c.greeted ? Kind::kGreeted : Kind::kEnded);
    EXPECT_EQ(s.greeted(), c.greeted);
    EXPECT_EQ(s.end(), c.end);
    EXPECT_EQ(s.end_message(), c.message);
  }
}

// The session starts at 1000 and has 3000 ms, so 3999 is still in time and 4000 is not.
TEST(ConsoleSession, ADoorSilentPastTheHelloTimeOrGoneBeforeItHasNotAnswered) {
  ConsoleSession late({}, 1000);
  EXPECT_TRUE(late.tick(1000 + ConsoleSession::kHelloTimeoutMs - 1).empty());
  ASSERT_EQ(late.tick(1000 + ConsoleSession::kHelloTimeoutMs).size(), 1u);
  EXPECT_EQ(late.end(), SessionEnd::kNoAnswer);
  EXPECT_TRUE(late.take(Door(cp::FrameType::kDoorHello, Hello(cp::kVersion))).empty());  // too late

  ConsoleSession greeted = Greeted();
  // Far past the deadline, but a greeted session no longer has one.
  EXPECT_TRUE(greeted.tick(1'000'000).empty());
  ASSERT_EQ(greeted.closed().size(), 1u);
  EXPECT_EQ(greeted.end(), SessionEnd::kClosed);

  ConsoleSession gone({}, 0);
  // The same call that gave kClosed after a greeting gives kNoAnswer before it.
  gone.closed();
  EXPECT_EQ(gone.end(), SessionEnd::kNoAnswer);
}

TEST(ConsoleSession, ScreensUpdatesBellAndStatusBecomeEvents) {
  ConsoleSession session = Greeted();
  CellBuffer door_screen;
  door_screen.put_text(3, 5, "Hello", 0x1E);
  cp::ScreenSender sender;
  cp::FrameReader reader(cp::FrameReader::Side::kConsoleReads);
  // The sender compares with what it sent last, so the first frame is a full screen and the second
  // an update with the changed cell. Both wait in the reader until the loop takes them.
  reader.feed(sender.frame_for(door_screen, {}));
  door_screen.put_text(3, 5, "J", 0x1E);
  reader.feed(sender.frame_for(door_screen, {}));
  // The generation must be 1 after the screen and 2 after the update, which shows that both kinds
  // of frame count.
  for (uint64_t generation = 1; std::optional<cp::Frame> frame = reader.next(); ++generation) {
    std::vector<ConsoleEvent> events = session.take(*frame);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::kScreen);
    EXPECT_EQ(session.screen_generation(), generation);
  }
  // Columns count from 1 and string positions from 0, so column 5 is position 4. "Jello" appears
  // only if the update changed the first letter and kept the other four from the screen.
  EXPECT_EQ(session.screen().row_text(3).substr(4, 5), "Jello");
  EXPECT_TRUE(session.have_screen());

  EXPECT_EQ(session.take(Door(cp::FrameType::kBell)).at(0).kind, Kind::kBell);
  cp::NodeStatus status;
  status.node = 4;
  status.yelling = true;
  status.caller = "Anna";
  std::vector<ConsoleEvent> events = session.take(Door(cp::FrameType::kStatus, cp::EncodeStatus(status)));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kStatus);
  EXPECT_EQ(events[0].status, status);
  EXPECT_TRUE(session.take(Door(cp::FrameType::kStatus, "\x04")).empty());  // cut short: ignored
  // A bad status costs only itself, while a bad screen ends the session, as the next test shows.
  EXPECT_FALSE(session.ended());
}

// The update is well formed, with four bytes of state and then a run of one cell at row 1, column
// 1. Only the lack of an earlier screen makes it fail.
TEST(ConsoleSession, AnUpdateBeforeAnyScreenIsDamagedAndEndsIt) {
  ConsoleSession session = Greeted();
  std::vector<ConsoleEvent> events =
      session.take(Door(cp::FrameType::kUpdate, std::string("\x01\x01\x01\x00\x01\x01\x01\x41\x07", 9)));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kEnded);
  EXPECT_EQ(session.end(), SessionEnd::kDamaged);
  // The door may still have frames on the way when the session ends, and they must not produce
  // events.
  EXPECT_TRUE(session.take(Door(cp::FrameType::kBell)).empty());
}

TEST(ConsoleSession, AHandOverCarriesOutputTellsTheSizeAndEndsWithTheTakeBack) {
  cp::ConsoleHello hello;
  hello.cols = 100;
  hello.rows = 30;
  ConsoleSession session = Greeted(hello);
  session.resize({100, 30});  // the door knows it from the hello
  EXPECT_TRUE(Sent(session).empty());

  EXPECT_EQ(session.take(Door(cp::FrameType::kHandOver)).at(0).kind, Kind::kHandOver);
  EXPECT_TRUE(session.handed_over());
  // The program is told the size even when it did not change.
  session.resize({100, 30});
  // Exactly one frame is expected, although the size equals the one in the hello and the same call
  // sent nothing before the hand-over.
  std::vector<cp::Frame> sent = Sent(session);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, cp::FrameType::kResize);
  EXPECT_EQ(cp::DecodeWindowSize(sent[0].payload)->cols, 100);

  // The text ends after two bytes of a three-byte UTF-8 character. Output must pass through
  // unchanged, since the remaining byte may come in the next frame.
  std::vector<ConsoleEvent> events = session.take(Door(cp::FrameType::kOutput, "$ \xE2\x94"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kOutput);
  EXPECT_EQ(events[0].text, "$ \xE2\x94");
  EXPECT_EQ(session.take(Door(cp::FrameType::kTakeBack)).at(0).kind, Kind::kTakeBack);
  EXPECT_FALSE(session.handed_over());

  session.resize({120, 40});
  // The repeated size must stay silent: the first call already told the door, and the hand-over is
  // past.
  session.resize({120, 40});
  sent = Sent(session);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(cp::DecodeWindowSize(sent[0].payload)->rows, 40);
}

TEST(ConsoleSession, TheDoorsByeIsItsMessageInUtf8AndAsSent) {
  struct Case {
    std::string payload;
    std::string message;
  };
  // Byte 0x82 is é in code page 437 and becomes C3 A9 in UTF-8. Line ends within the message stay
  // as '\n', those at its end go, and an empty Bye is still a Bye with an empty message.
  const Case cases[] = {
      {"Caf\x82 closes\r\n", "Caf\xC3\xA9 closes"},
      {"Node busy\r\nTry later\r\n", "Node busy\nTry later"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ConsoleSession session = Greeted();
    ASSERT_EQ(session.take(Door(cp::FrameType::kBye, c.payload)).at(0).kind, Kind::kEnded);
    EXPECT_EQ(session.end(), SessionEnd::kBye);
    EXPECT_EQ(session.end_message(), c.message);
    // The raw payload keeps its code page and its line ends, for a caller that wants the bytes as
    // sent.
    EXPECT_EQ(session.bye_payload(), c.payload);
  }
}

TEST(ConsoleSession, KeysAndInputGoInFramesThatFitAndDetachLast) {
  ConsoleSession session = Greeted();
  // Empty keys and empty input must queue nothing at all, not a frame without payload.
  session.send_keys({});
  session.send_input("");
  EXPECT_TRUE(Sent(session).empty());

  // One key too many for a frame gives two frames, two bytes too many of input give two more, and
  // the detach makes five. They must come out in the order of the calls, or the door would see the
  // detach before the last input.
  session.send_keys(std::vector<Key>(cp::kMaxPayload / 2 + 1, Key::Char('a')));
  session.send_input(std::string(cp::kMaxPayload + 2, 'x'));
  session.detach();
  std::vector<cp::Frame> sent = Sent(session);
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(cp::DecodeKeys(sent[0].payload)->size(), cp::kMaxPayload / 2);
  EXPECT_EQ(cp::DecodeKeys(sent[1].payload)->size(), 1u);
  EXPECT_EQ(sent[2].type, cp::FrameType::kInput);
  EXPECT_EQ(sent[2].payload.size(), cp::kMaxPayload);
  EXPECT_EQ(sent[3].payload, "xx");
  EXPECT_EQ(sent[4].type, cp::FrameType::kDetach);
}

}  // namespace
}  // namespace yakka
