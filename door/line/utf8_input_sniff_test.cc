#include "door/line/utf8_input_sniff.h"

#include <gtest/gtest.h>

#include "door/line/line_fd.h"
#include "door/line/line_test_peer.h"

namespace yakka {
namespace {

using linetest::Peer;

// What the door reads of `typed`, given as the caller's terminal sends it in
// writes of their own.
struct Read {
  std::string cp437;
  bool utf8 = false;
};

Read Typed(const std::vector<std::string>& writes) {
  Peer peer = Peer::Sockets();
  auto line = std::make_unique<Utf8InputSniffLine>(OpenFdLine(std::to_string(peer.door_fd())));
  Read got;
  for (const std::string& bytes : writes) {
    peer.write_all(bytes);
    EXPECT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
    while (line->has_received()) got.cp437 += static_cast<char>(line->received());
  }
  got.utf8 = line->reads_utf8();
  return got;
}

TEST(Utf8InputSniff, Utf8TypingIsReadAsUtf8AndCp437TypingStaysAsItIs) {
  const struct {
    const char* name;
    std::vector<std::string> writes;
    std::string cp437;
    bool utf8;
  } cases[] = {
      {"UTF-8 typing", {"caf\xC3\xA9 \xC2\xA3" "5"}, "caf\x82 \x9C" "5", true},
      {"CP437 typing", {"caf\x82 \x9C" "5\r"}, "caf\x82 \x9C" "5\r", false},
      // CP437's own letters that UTF-8 would begin a character with.
      {"CP437 sharp s before Enter", {"gro\xE1\r"}, "gro\xE1\r", false},
      // The price of the guess: CP437 "├é" reads as UTF-8 "Â", which CP437 lacks.
      {"CP437 look-alike of a character", {"\xC3\x82"}, "?", true},
      {"overlong form", {"\xE0\x80x"}, "\xE0\x80x", false},
      {"surrogate", {"\xED\xA0\x80"}, "\xED\xA0\x80", false},
      // Once UTF-8, broken sequences are one replacement each.
      {"broken after the switch", {"\xC3\xA9", "\xC3" "A"}, "\x82?A", true},
  };
  for (const auto& c : cases) {
    const Read got = Typed(c.writes);
    EXPECT_EQ(got.cp437, c.cp437) << c.name;
    EXPECT_EQ(got.utf8, c.utf8) << c.name;
  }
}

TEST(Utf8InputSniff, HalfACharacterIsHeldUntilItIsWhole) {
  Peer peer = Peer::Sockets();
  auto line = std::make_unique<Utf8InputSniffLine>(OpenFdLine(std::to_string(peer.door_fd())));
  line->send("\x82");  // what the door sends stays CP437
  EXPECT_EQ(peer.read_for(1), "\x82");
  for (const char* part : {"\xE2", "\x95"}) {
    peer.write_all(part);
    ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
    EXPECT_EQ(line->waiting(), "");
    EXPECT_FALSE(line->has_received());
  }
  // A reader that takes many at once gets them decoded too.
  peer.write_all("\x90\xC3\xA9");
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  EXPECT_EQ(line->waiting(), "\xCD\x82");  // U+2550, CP437's double line; é
  line->take(1);
  EXPECT_EQ(line->received(), 0x82);
  EXPECT_FALSE(line->has_received());
}

}  // namespace
}  // namespace yakka
