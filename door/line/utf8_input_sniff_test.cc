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

// `run` as linetest::ReadAll takes it: 0 one at a time, else runs of spans.
Read Typed(const std::vector<std::string>& writes, size_t run) {
  Peer peer = Peer::Sockets();
  auto line = std::make_unique<Utf8InputSniffLine>(OpenFdLine(std::to_string(peer.door_fd())));
  Read got;
  for (const std::string& bytes : writes) {
    peer.write_all(bytes);
    EXPECT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
    got.cp437 += linetest::ReadAll(*line, run);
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
      {"UTF-8: an accent in a word", {"caf\xC3\xA9 \xC2\xA3" "5"}, "caf\x82 \x9C" "5", true},
      {"UTF-8: an accent starting a word", {"\xC3\xBC", "ber"}, "\x81" "ber", true},
      {"UTF-8: Greek", {"\xCE\xB1\xCF\x83\xCF\x84"}, "\xE0\xE5\xE7", true},
      {"UTF-8: box drawing", {"\xE2\x95\x90\xE2\x95\x97"}, "\xCD\xBB", true},
      {"CP437: accents", {"caf\x82 \x81 gro\xE1\r"}, "caf\x82 \x81 gro\xE1\r", false},
      // Pairs that are valid UTF-8 but no letter, or a letter standing alone.
      {"CP437: a box corner", {"\xCD\xBB\r"}, "\xCD\xBB\r", false},
      {"CP437: a box, then an accent", {"\xC3\x82 ok\r"}, "\xC3\x82 ok\r", false},
      {"CP437: a box, then an accented word", {"\xC3\x82t\x82\r"}, "\xC3\x82t\x82\r", false},
      {"CP437: a box's top", {"\xDA\xC4\xC4\xBF\r"}, "\xDA\xC4\xC4\xBF\r", false},
      {"CP437: Greek", {"\xE0\xE1\xE2\r"}, "\xE0\xE1\xE2\r", false},
      // The price: one accented letter alone reads as CP437 until a word shows.
      {"UTF-8: a lone accent", {"\xC3\xA9 "}, "\xC3\xA9 ", false},
      {"UTF-8: a capital starting the first word", {"\xC3\x89" "cole caf\xC3\xA9"}, "\xC3\x89" "cole caf\x82", true},
      {"overlong form", {"\xE0\x80x"}, "\xE0\x80x", false},
      {"surrogate", {"\xED\xA0\x80"}, "\xED\xA0\x80", false},
      // Read as UTF-8, a byte no character holds turns the reading back.
      {"a stray byte after the switch", {"caf\xC3\xA9", "\x82", "\xCD\xBB\r"}, "caf\x82\x82\xCD\xBB\r", false},
      {"a broken character after the switch", {"caf\xC3\xA9", "\xC3" "A"}, "caf\x82\xC3" "A", false},
  };
  // Taken one at a time or in runs of spans, as the chat takes them.
  for (size_t run : {0u, 1u, 2u, 4096u}) {
    for (const auto& c : cases) {
      const Read got = Typed(c.writes, run);
      EXPECT_EQ(got.cp437, c.cp437) << c.name << ", runs of " << run;
      EXPECT_EQ(got.utf8, c.utf8) << c.name << ", runs of " << run;
    }
  }
}

// A lone two-byte letter waits for the byte after it, which tells.
TEST(Utf8InputSniff, ALoneLetterWaitsForTheNextByte) {
  Peer peer = Peer::Sockets();
  auto line = std::make_unique<Utf8InputSniffLine>(OpenFdLine(std::to_string(peer.door_fd())));
  peer.write_all(" \xC3\xA9");
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  EXPECT_EQ(line->waiting(), " ");
  line->take(1);
  EXPECT_FALSE(line->has_received());
  peer.write_all("t");
  ASSERT_TRUE(linetest::PollsWithin(line->poll_fd(), 1000));
  EXPECT_EQ(line->waiting(), "\x82t");
  EXPECT_TRUE(line->reads_utf8());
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
