#include <gtest/gtest.h>

#include "door/line/line_charset.h"
#include "door/line/line_fd.h"
#include "door/line/line_telnet.h"
#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

using linetest::Peer;

// Everything a decoder gives for `bytes`, fed one at a time.
std::string Decode(const std::string& bytes) {
  Utf8Decoder decoder;
  std::string out;
  for (char b : bytes) {
    if (std::optional<uint8_t> ch = decoder.feed(static_cast<uint8_t>(b))) out += static_cast<char>(*ch);
    // Asked after each byte, because a character that cuts a sequence short comes out behind the
    // replacement for it.
    if (std::optional<uint8_t> held = decoder.pending()) out += static_cast<char>(*held);
  }
  return out;
}

const struct Decoding {
  const char* name;
  std::string utf8;
  std::string cp437;
} kDecodings[] = {
    {"ascii and controls", "a\r\x1b[A", "a\r\x1b[A"},
    {"accents", "\xC3\xA9\xC3\xBC\xC3\x89", "\x82\x81\x90"},
    {"box drawing", "\xE2\x95\x90\xE2\x94\x82", "\xCD\xB3"},
    {"no-break space is 255", "\xC2\xA0", "\xFF"},
    {"no CP437 form", "\xE2\x82\xAC" "x\xF0\x9F\x98\x80", "?x?"},
    {"glyph of a control position", "\xE2\x98\xBA", "?"},
    {"cut short by ascii", "\xC3" "A", "?A"},
    {"cut short by a new sequence", "\xE2\x95\xC3\xA9", "?\x82"},
    {"stray continuation and bytes no UTF-8 has", "\xA9\xFF\xFE", "???"},
    {"overlong and surrogate", "\xC0\x80\xED\xA0\x80", "??"},
    {"text around characters", "ab \xC3\xA9t\xC3\xA9 \xE2\x95\x90\xE2\x95\x90--\xC3", "ab \x82t\x82 \xCD\xCD--"},
};

TEST(Utf8Decoder, TypedUtf8BecomesCp437AndTheRestOneReplacementEach) {
  for (const Decoding& c : kDecodings) EXPECT_EQ(Decode(c.utf8), c.cp437) << c.name;
}

// The line hands the same characters out one at a time or in runs of the
// spans it holds, a character never cut in two; a last half one waits.
TEST(Utf8Line, RunsTakenFromSpansMatchTheDecoder) {
  for (size_t run : {0u, 1u, 2u, 4096u}) {
    for (const Decoding& c : kDecodings) {
      Peer peer = Peer::Sockets();
      Utf8Line line(OpenFdLine(std::to_string(peer.door_fd())));
      peer.write_all(c.utf8);
      ASSERT_TRUE(linetest::PollsWithin(line.poll_fd(), 1000));
      EXPECT_EQ(linetest::ReadAll(line, run), c.cp437) << c.name << ", runs of " << run;
    }
  }
}

TEST(Utf8Line, SendsGlyphsAsUtf8AndNeverTakesHalfACharacter) {
  Peer peer = Peer::Sockets();
  std::unique_ptr<Line> line = std::make_unique<Utf8Line>(OpenFdLine(std::to_string(peer.door_fd())));
  // The bytes C9, CD and BB become three bytes each and 82 becomes two, while the color sequence,
  // form feed, CR and LF stay as they are.
  line->send("\x1b[1;31m\xC9\xCD\xBB\f\r\n\x82");
  const std::string wire = "\x1b[1;31m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\f\r\n\xC3\xA9";
  EXPECT_EQ(peer.read_for(wire.size()), wire);

  // "é" arrives in two reads: nothing is there until the second byte is.
  peer.write_all("\xC3");
  // The descriptor is readable although no whole character has come, so a successful poll does not
  // promise one.
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  EXPECT_FALSE(line->has_received());
  EXPECT_EQ(line->received(), 0);
  peer.write_all("\xA9z");
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  // The C3 left the socket during the earlier calls and was kept in the decoder, where A9 now
  // completes it.
  EXPECT_EQ(line->received(), 0x82);
  EXPECT_EQ(line->received(), 'z');
  EXPECT_FALSE(line->has_received());
}

TEST(Utf8Line, SitsAboveTelnetSoByte255AndNegotiationStayApart) {
  Peer peer = Peer::Sockets();
  auto telnet = OpenTelnetLine(std::to_string(peer.door_fd()));
  ASSERT_TRUE(telnet);
  // These have to be read away first, or the two bytes expected below would be mixed with them.
  peer.read_for(64, std::chrono::milliseconds(200));  // the door's offers
  Utf8Line line(std::move(telnet));
  line.send("\xFF");  // CP437's no-break space, UTF-8 C2 A0: no IAC on the wire
  EXPECT_EQ(peer.read_for(2), "\xC2\xA0");
  // A window-size report between the two bytes of "ü".
  peer.write_all(std::string("\xC3") + "\xFF\xFA\x1F" + std::string("\0P\0\x19", 4) + "\xFF\xF0" + "\xBC");
  ASSERT_TRUE(linetest::PollsWithin(line.poll_fd(), 1000));
  std::string got;
  // A round may find only telnet bytes or half a character, so it polls again, up to 100 times.
  for (int i = 0; i < 100 && got.size() < 1; ++i) {
    if (line.has_received()) got += static_cast<char>(line.received());
    else linetest::PollsWithin(line.poll_fd(), 20);
  }
  // C3 BC is 81 in CP437; it comes out whole only if the report between its bytes is removed
  // before decoding.
  EXPECT_EQ(got, "\x81");
  EXPECT_FALSE(line.has_received());
}

TEST(Charset, Names) {
  EXPECT_EQ(ParseCharset("utf8"), Charset::kUtf8);
  EXPECT_EQ(ParseCharset("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(ParseCharset("Auto"), Charset::kAuto);
  EXPECT_EQ(ParseCharset("cp437"), Charset::kCp437);
  EXPECT_EQ(ParseCharset("latin1"), std::nullopt);
  EXPECT_EQ(ParseCharset(""), std::nullopt);
}

}  // namespace
}  // namespace yakka
