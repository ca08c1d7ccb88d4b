/*
 * These tests push encoded frames, records and screens through the protocol's encoders and
 * decoders and check that what comes out equals what went in. Most tests also feed altered or
 * shortened bytes and expect a refusal instead of a guessed value. The screen tests chain a
 * sender, a frame reader and a receiver, where the sender remembers what it last sent and the
 * receiver what it last applied, so the order of deliveries matters. Several payloads are written
 * byte by byte, so a change of layout must be carried into them too.
 */
#include "common/sharing/console_protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace yakka::console_protocol {
namespace {

// Stops at the first empty answer of next(), which comes from an unfinished frame as well as from
// a broken reader, so callers must check the count or the reader's state themselves.
std::vector<Frame> ReadAll(FrameReader& reader) {
  std::vector<Frame> frames;
  while (std::optional<Frame> frame = reader.next()) frames.push_back(*frame);
  return frames;
}

TEST(ConsoleProtocol, FramesSurviveAnySplitOfTheStream) {
  std::string stream = EncodeFrame(FrameType::kBell, "") +
                       EncodeFrame(FrameType::kOutput, std::string(300, 'x')) +
                       EncodeFrame(FrameType::kBye, "Carrier lost");
  // Every cut from 0 to the full size is tried, so the break falls inside headers and payloads,
  // between frames, and at both ends where one of the two feeds is empty.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader reader(FrameReader::Side::kConsoleReads);
    reader.feed(stream.substr(0, cut));
    // Draining before the second feed makes the reader hold an unfinished frame across calls.
    // Feeding both parts first would not test that.
    std::vector<Frame> frames = ReadAll(reader);
    reader.feed(stream.substr(cut));
    for (Frame& f : ReadAll(reader)) frames.push_back(f);
    ASSERT_EQ(frames.size(), 3u) << cut;
    EXPECT_EQ(frames[1].payload, std::string(300, 'x'));
    EXPECT_EQ(frames[2].type, FrameType::kBye);
    EXPECT_EQ(frames[2].payload, "Carrier lost");
    // Nothing may be left over once the last frame is out, or the next frame would start at the
    // wrong byte.
    EXPECT_EQ(reader.pending(), 0u);
  }
}

// An unfinished frame also makes next() return nothing, so only broken() tells a refusal from
// waiting for more bytes. The last two cases are bare headers, which means the reader must refuse
// them without waiting for a payload.
TEST(ConsoleProtocol, ReaderBreaksOnForeignOrOversizedFrames) {
  struct Case {
    const char* name;
    FrameReader::Side side;
    std::string bytes;
  };
  const Case cases[] = {
      {"console frame to a console", FrameReader::Side::kConsoleReads,
       EncodeFrame(FrameType::kKeys, "a\0")},
      {"door frame to a door", FrameReader::Side::kDoorReads, EncodeFrame(FrameType::kBell, "")},
      {"unknown type", FrameReader::Side::kDoorReads, std::string("\x7f\0\0", 3)},
      {"over the limit", FrameReader::Side::kDoorReads, std::string("\x42\x01\x20", 3)},
  };
  for (const Case& c : cases) {
    FrameReader reader(c.side);
    reader.feed(c.bytes);
    EXPECT_FALSE(reader.next()) << c.name;
    EXPECT_TRUE(reader.broken()) << c.name;
    // A whole frame after the damage must not revive the reader, since it can no longer know where
    // a frame begins.
    reader.feed(EncodeFrame(FrameType::kDetach, ""));
    EXPECT_FALSE(reader.next()) << c.name << ": stays broken";
  }
}

TEST(ConsoleProtocol, RecordsRoundTripAndRejectDamage) {
  NodeStatus status{3, Stage::kYell, true, 125, "Demo Caller", "Springfield", "$(touch PWNED)"};
  std::string payload = EncodeStatus(status);
  EXPECT_EQ(DecodeStatus(payload), status);
  // The full length is left out because it is the one prefix that must decode. With the extra byte
  // tried after the loop, this pins the decoder to the exact length.
  for (size_t cut = 0; cut < payload.size(); ++cut)
    EXPECT_FALSE(DecodeStatus(payload.substr(0, cut))) << cut;
  EXPECT_FALSE(DecodeStatus(payload + "x"));
  std::string bad_stage = payload;
  // The stage is expected at byte 2 of the payload, so a field put in before it moves this index.
  bad_stage[2] = 6;
  EXPECT_FALSE(DecodeStatus(bad_stage));

  // Texts longer than a length byte holds are cut, never wrapped around.
  status.reason = std::string(300, 'r');
  // A length that wrapped in one byte would give 300 - 256 = 44 characters instead of 255.
  EXPECT_EQ(DecodeStatus(EncodeStatus(status))->reason, std::string(255, 'r'));

  DoorHello door{kVersion, 2, 4242, "YAKKA 3.10"};
  std::optional<DoorHello> d = DecodeDoorHello(EncodeDoorHello(door));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->node, 2);
  EXPECT_EQ(d->pid, 4242u);
  EXPECT_EQ(d->program, "YAKKA 3.10");

  ConsoleHello console{kVersion, Mode::kWatch, 132, 43, "", ""};
  std::optional<ConsoleHello> c = DecodeConsoleHello(EncodeConsoleHello(console));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mode, Mode::kWatch);
  EXPECT_EQ(c->cols, 132);
  EXPECT_EQ(c->rows, 43);
  std::string bad_mode = EncodeConsoleHello(console);
  bad_mode[1] = 3;
  EXPECT_FALSE(DecodeConsoleHello(bad_mode));
  // The console's TERM rides after the size; a hello without it is whole too.
  console.term = "xterm-256color";
  c = DecodeConsoleHello(EncodeConsoleHello(console));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->term, "xterm-256color");
  // The length byte and text are appended by hand to put the bad TERM directly into the payload.
  // For the empty string that is a lone zero byte, which is refused here although an empty TERM is
  // accepted when an account follows it.
  for (const char* bad : {"xterm;rm", "a b", "", "\x1b[2J"}) {
    std::string with = EncodeConsoleHello({kVersion, Mode::kAttach, 80, 25, "", ""});
    with += static_cast<char>(std::strlen(bad));
    with += bad;
    EXPECT_FALSE(DecodeConsoleHello(with)) << bad;
  }
  // A relay's account rides after the TERM, an empty TERM standing for none.
  for (const char* term : {"xterm-256color", ""}) {
    console.term = term;
    console.account = "sysop";
    c = DecodeConsoleHello(EncodeConsoleHello(console));
    ASSERT_TRUE(c) << term;
    EXPECT_EQ(c->term, term);
    EXPECT_EQ(c->account, "sysop");
  }
  // The last name holds only letters and digits, 33 of them, so it is its length that must be
  // refused.
  for (const char* bad : {"a b", "", "\x1b]0;t\x07", "abcdefghijklmnopqrstuvwxyz0123456"}) {
    std::string with = EncodeConsoleHello({kVersion, Mode::kAttach, 80, 25, "xterm", ""});
    with += static_cast<char>(std::strlen(bad));
    with += bad;
    EXPECT_FALSE(DecodeConsoleHello(with)) << bad;
  }

  std::vector<Key> keys{Key::Char('a'), Key::Extended(scan::kF1), Key::Char(0x1B)};
  EXPECT_EQ(DecodeKeys(EncodeKeys(keys)), keys);
  // A key takes two bytes, so a single byte is half a key. Two zero bytes have the right length
  // but name no key.
  EXPECT_FALSE(DecodeKeys(std::string("a", 1)));
  EXPECT_FALSE(DecodeKeys(std::string("\0\0", 2)));
  EXPECT_FALSE(DecodeWindowSize(EncodeWindowSize({0, 24})));
}

// The door's buffer, sent frame by frame, is the console's buffer.
TEST(ConsoleProtocol, SenderAndReceiverKeepTheScreensEqual) {
  CellBuffer door, console;
  ScreenSender sender;
  ScreenReceiver receiver;
  // Returns the raw bytes so that a test can look at the type in byte 0 and at the size. Only one
  // frame is read from them, so the sender must put all its changes in a single frame.
  auto deliver = [&](LockStates locks) {
    std::string bytes = sender.frame_for(door, locks);
    if (bytes.empty()) return std::string();
    FrameReader reader(FrameReader::Side::kConsoleReads);
    reader.feed(bytes);
    std::optional<Frame> frame = reader.next();
    EXPECT_TRUE(frame && receiver.apply(*frame, console));
    return bytes;
  };

  door.put_text(1, 1, "Hello", 0x1E);
  std::string first = deliver({});
  EXPECT_EQ(static_cast<uint8_t>(first[0]), static_cast<uint8_t>(FrameType::kScreen));
  EXPECT_EQ(deliver({}), "") << "nothing changed";

  // Five characters from column 76 end at 76 + 5 - 1 = 80.
  door.put_text(25, 76, "12345", 0x70);  // a run up to the last cell
  door.put_text(10, 1, "a", 0x07);
  door.put_text(10, 3, "b", 0x8F);  // two runs in one row
  door.set_cursor(25, 80);
  door.set_cursor_shape(CursorShape::kHidden);
  LockStates locks;
  locks.scroll = true;
  std::string update = deliver(locks);
  EXPECT_EQ(static_cast<uint8_t>(update[0]), static_cast<uint8_t>(FrameType::kUpdate));
  // The payload is 4 bytes of state, 3 + 5 * 2 = 13 for the long run and 3 + 2 = 5 for each single
  // cell, 27 in all. A full screen needs 4000 for its cells alone.
  EXPECT_LT(update.size(), 40u);
  EXPECT_EQ(console.save(), door.save());
  EXPECT_EQ(console.cursor_row(), 25);
  EXPECT_EQ(console.cursor_col(), 80);
  EXPECT_EQ(console.cursor_shape(), CursorShape::kHidden);
  EXPECT_TRUE(receiver.state().locks.scroll);

  // Only the lights changed: still a frame.
  EXPECT_NE(deliver({}), "");
  EXPECT_FALSE(receiver.state().locks.scroll);

  door.fill(1, 1, 25, 80, 0xB1, 0x4F);  // every cell at once fits one frame
  std::string all = deliver({});
  EXPECT_LE(all.size(), kHeaderBytes + kMaxPayload);
  EXPECT_EQ(console.save(), door.save());

  // Nothing has changed since the last delivery, yet a full screen must follow, because a receiver
  // without one refuses updates.
  sender.forget();
  EXPECT_EQ(static_cast<uint8_t>(deliver({})[0]), static_cast<uint8_t>(FrameType::kScreen));
}

TEST(ConsoleProtocol, ReceiverRejectsDamagedScreens) {
  CellBuffer screen;
  ScreenReceiver receiver;
  // The explicit length keeps the final zero byte, which a plain literal would lose. The bytes
  // begin with cursor row, cursor column and cursor shape.
  std::string state("\x01\x01\x01\x00", 4);
  struct Case {
    const char* name;
    FrameType type;
    std::string payload;
  };
  // A full screen is the state plus 80 * 25 cells of two bytes, 4000 in all, so 3999 is one byte
  // short.
  const Case before_screen[] = {
      {"update before any screen", FrameType::kUpdate, state},
      {"screen cut short", FrameType::kScreen, state + std::string(3999, 'x')},
      {"cursor row 26", FrameType::kScreen, std::string("\x1a\x01\x01\x00", 4) + std::string(4000, 'x')},
      {"cursor shape 3", FrameType::kScreen, std::string("\x01\x01\x03\x00", 4) + std::string(4000, 'x')},
  };
  for (const Case& c : before_screen)
    EXPECT_FALSE(receiver.apply({c.type, c.payload}, screen)) << c.name;
  // Updates need a screen to build on. Without this one, the cases below would be refused for
  // lacking it and not for their own fault.
  ASSERT_TRUE(receiver.apply({FrameType::kScreen, state + std::string(4000, 'x')}, screen));
  // A run is row, column, count and two bytes per cell. Column 0x50 is 80, so a count of 2 would
  // reach column 81, and a count of 2 followed by three bytes lacks half a cell.
  const Case updates[] = {
      {"run past column 80", FrameType::kUpdate, state + std::string("\x01\x50\x02xxyy", 7)},
      {"empty run", FrameType::kUpdate, state + std::string("\x01\x01\x00", 3)},
      {"run cut short", FrameType::kUpdate, state + std::string("\x01\x01\x02xxy", 6)},
      {"row 0", FrameType::kUpdate, state + std::string("\x00\x01\x01xx", 5)},
      {"not a screen frame", FrameType::kBell, state},
  };
  for (const Case& c : updates)
    EXPECT_FALSE(receiver.apply({c.type, c.payload}, screen)) << c.name;
  // Row 0x19 is 25 and column 0x50 is 80, so the last cell of the screen must still be accepted.
  EXPECT_TRUE(receiver.apply({FrameType::kUpdate, state + std::string("\x19\x50\x01!!", 5)}, screen));
  EXPECT_EQ(screen.at(25, 80), (Cell{'!', '!'}));
}

}  // namespace
}  // namespace yakka::console_protocol
