/*
 * Runs a telnet line on one half of a socket pair while the test plays the caller on the other
 * half with raw wire bytes. TelnetPair reads the opening offer away first, so that later reads
 * start after it. From there typed() shows what the line hands to the door, and peer.read_for()
 * what it puts on the wire.
 */
#include "door/line/line_telnet.h"

#include <gtest/gtest.h>

#include <chrono>

#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

using linetest::Peer;
using std::chrono::milliseconds;

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa',
               SE = '\xf0';
constexpr char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kBinary = 0;

std::string Cmd(char verb, char opt) { return {IAC, verb, opt}; }

// peer comes before line because line is built from its descriptor. Members are destroyed in
// reverse order, so the line is released while that descriptor is still open.
struct TelnetPair {
  Peer peer = Peer::Sockets();
  std::unique_ptr<Line> line = OpenTelnetLine(std::to_string(peer.door_fd()));
  std::string offer;  // what the door said at open

  TelnetPair() { offer = peer.read_for(12, milliseconds(1000)); }

  // Everything the door hands over once `wire` came from the caller.
  std::string typed(const std::string& wire) {
    peer.write_all(wire);
    std::string got;
    for (;;) {
      while (line->has_received()) got.push_back(static_cast<char>(line->received()));
      // An empty has_received() may only mean that the reads held nothing but negotiation, so the
      // end is taken to be 50 ms with nothing readable.
      if (!linetest::PollsWithin(line->poll_fd(), 50)) break;
    }
    return got;
  }
};

TEST(TelnetLine, OffersEchoSgaAndBinaryAtOpen) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  EXPECT_EQ(t.offer, Cmd(WILL, kEcho) + Cmd(WILL, kSga) + Cmd(WILL, kBinary) + Cmd(DO, kBinary));
}

TEST(TelnetLine, IacIsDoubledOnTheWireAndSingleForTheDoor) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  t.line->send("a\xff" "b\xff\xff");
  EXPECT_EQ(t.peer.read_for(7), "a\xff\xff" "b\xff\xff\xff\xff");
  EXPECT_EQ(t.typed("x\xff\xffy"), "x\xffy");
}

TEST(TelnetLine, NegotiationNeverReachesTheDoor) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  std::string wire = Cmd(DO, kEcho) + "h" + Cmd(WILL, kNaws) + std::string{IAC, SB, kNaws, 0, 80, 0, 25, IAC, SE} +
                     Cmd(WILL, kTtype) + Cmd(DO, kBinary) + "i" + std::string{IAC, '\xf1'} + Cmd(WILL, kBinary) +
                     "!";
  EXPECT_EQ(t.typed(wire), "hi!");
  // An option the door does not want is refused on the wire.
  std::string answers = t.peer.read_for(64, milliseconds(200));
  // This option is not in the line's table, so libtelnet answers the WILL with DONT. The DO for
  // echo merely accepts the offer made at open, so no WONT may follow it.
  EXPECT_NE(answers.find(Cmd(DONT, kTtype)), std::string::npos);
  EXPECT_EQ(answers.find(Cmd(WONT, kEcho)), std::string::npos);
}

TEST(TelnetLine, EnterBecomesOneCr) {
  struct Case {
    const char* name;
    std::string wire, door;
  } cases[] = {
      {"CR NUL", std::string("ab\r\0cd", 6), "ab\rcd"},
      {"CR LF", "ab\r\ncd", "ab\rcd"},
      {"bare CR", "\r", "\r"},
      {"two Enters", std::string("\r\0\r\n", 4), "\r\r"},
      {"lone LF stays", "a\nb", "a\nb"},
      {"CR IAC NUL", std::string("\r\xff\xf1\0z", 5), "\rz"},
  };
  for (const Case& c : cases) {
    // Each case gets a new line, since a CR at the end of one would swallow a NUL or LF that
    // starts the next.
    TelnetPair t;
    ASSERT_TRUE(t.line);
    EXPECT_EQ(t.typed(c.wire), c.door) << c.name;
  }
}

TEST(TelnetLine, EnterSplitAcrossReads) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  EXPECT_EQ(t.typed("ok\r"), "ok\r");
  // The NUL comes after typed() has seen 50 ms of quiet, yet it still belongs to the CR, because
  // TelnetLine never calls none_came().
  EXPECT_EQ(t.typed(std::string("\0", 1) + "x"), "x");
}

TEST(TelnetLine, PeerCloseAndHangUp) {
  {
    TelnetPair t;
    ASSERT_TRUE(t.line);
    EXPECT_TRUE(t.line->carrier());
    t.peer.close_end();
    ASSERT_TRUE(linetest::PollsWithin(t.line->poll_fd(), 1000));
    EXPECT_FALSE(t.line->carrier());
  }
  {
    TelnetPair t;
    ASSERT_TRUE(t.line);
    t.line->send("bye");
    t.line->set_dtr(false);
    bool ended = false;
    // Asking for more than the 3 bytes sent makes the read go on to the end of the stream.
    EXPECT_EQ(t.peer.read_for(100, std::chrono::seconds(2), &ended), "bye");
    EXPECT_TRUE(ended);
    EXPECT_FALSE(t.line->carrier());
  }
}

// Texts given up for a stalled caller go whole: what finally arrives is
// still a clean telnet stream (every 0xFF doubled).
TEST(TelnetLine, StalledCallerLosesWholeTextsOnly) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "ab\xff";
  auto start = std::chrono::steady_clock::now();
  // Each text is 3000 bytes, or 4000 on the wire. Once a wait passes with nothing taken, the pacer
  // allows the later sends no wait, which keeps 400 of them within the limit.
  for (int i = 0; i < 400; ++i) t.line->send(text);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The caller reads again; what the door still holds goes out as the
  // door keeps polling, then one more text.
  std::string wire;
  for (;;) {
    std::string more = t.peer.read_for(1 << 20, milliseconds(100));
    if (more.empty()) break;
    wire += more;
    // Called for its side effect: with no input held, it flushes queued wire bytes without
    // waiting.
    t.line->has_received();
  }
  t.line->send("Z");
  wire += t.peer.read_for(1, milliseconds(1000));
  ASSERT_FALSE(wire.empty());
  std::string plain;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] == IAC) {
      ASSERT_LT(i + 1, wire.size());
      ASSERT_EQ(wire[i + 1], IAC) << "at " << i;
      ++i;
    }
    plain.push_back(wire[i]);
  }
  std::string expected_unit = "ab\xff";
  ASSERT_EQ(plain.back(), 'Z');
  plain.pop_back();
  // A text cut short would leave a remainder against 3000.
  EXPECT_EQ(plain.size() % text.size(), 0u);
  for (size_t pos = 0; pos < plain.size(); pos += 3)
    ASSERT_EQ(plain.compare(pos, 3, expected_unit), 0) << "at " << pos;
}

TEST(TelnetLine, GarbageFromTheCallerIsHarmless) {
  TelnetPair t;
  ASSERT_TRUE(t.line);
  std::string garbage;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245 + 12345;
    // Plenty of IACs and subnegotiation starts among the bytes.
    garbage.push_back(static_cast<char>((x >> 16) % 7 == 0 ? 0xff : (x >> 16) % 11 == 0 ? 0xfa : x >> 24));
  }
  std::string got = t.typed(garbage);
  EXPECT_LE(got.size(), garbage.size());
  EXPECT_TRUE(t.line->carrier());
  t.line->send("still here");
  // Answers to negotiation in the garbage may come first, so the text is searched for and not
  // compared.
  EXPECT_NE(t.peer.read_for(1 << 16, milliseconds(300)).find("still here"), std::string::npos);
}

TEST(OpenTelnetLine, RefusesNonSockets) {
  Peer pty = Peer::Pty();
  EXPECT_FALSE(OpenTelnetLine(std::to_string(pty.door_fd())));
  EXPECT_FALSE(OpenTelnetLine(""));
  EXPECT_FALSE(OpenTelnetLine("fd:3"));
}

}  // namespace
}  // namespace yakka
