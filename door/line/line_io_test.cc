#include "door/line/line_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace yakka {
namespace {

// Reads of the caller's bytes, each with the time it came at; "none" when
// the moment for the rest of an Enter passed with nothing.
struct Read {
  std::string bytes;
  int64_t at_ms;
};

// `bytes` folded where they lie, as the lines fold their reads, and what is
// kept appended to `typed`.
void Append(EnterFold& fold, std::string& typed, std::string bytes, int64_t at_ms) {
  typed.append(bytes.data(), fold.fold(bytes, at_ms));
}

TEST(EnterFold, OnlyWhatComesWithTheCrBelongsToThatEnter) {
  const struct {
    const char* name;
    std::vector<Read> reads;
    std::string typed;
  } cases[] = {
      {"CR LF in one read", {{"a\r\nb", 0}}, "a\rb"},
      {"CR NUL in one read", {{std::string("a\r\0b", 4), 0}}, "a\rb"},
      {"LF in the next read", {{"a\r", 0}, {"\nb", 30}}, "a\rb"},
      {"NUL in the next read", {{"a\r", 0}, {std::string("\0b", 2), 50}}, "a\rb"},
      {"LF after none came", {{"a\r", 0}, {"none", 50}, {"\n", 5000}}, "a\r\n"},
      {"a key between", {{"a\r", 0}, {"b", 10}, {"\n", 20}}, "a\rb\n"},
      {"lone LF", {{"\n\n", 0}}, "\n\n"},
      {"two Enters", {{"\r\r\n", 0}, {"\n", 20}}, "\r\r\n"},
      {"Enters of every kind in one read", {{std::string("a\r\nb\r\0c\r\n\nd\r", 13), 0}}, "a\rb\rc\r\nd\r"},
      {"an Enter after bytes moved", {{"a\r\nbc\r", 0}, {"\nd", 10}}, "a\rbc\rd"},
  };
  for (const auto& c : cases) {
    EnterFold fold;
    std::string typed;
    for (const Read& read : c.reads) {
      if (read.bytes == "none") fold.none_came();
      else Append(fold, typed, read.bytes, read.at_ms);
    }
    EXPECT_EQ(typed, c.typed) << c.name;
  }
}

TEST(EnterFold, WaitsOnlyForTheRestOfAnEnter) {
  EnterFold fold;
  std::string typed;
  EXPECT_EQ(fold.wait_ms(0), -1);
  Append(fold, typed, "ab\r", 1000);
  EXPECT_EQ(fold.wait_ms(1010), EnterFold::kWithCrMs - 10);
  EXPECT_EQ(fold.wait_ms(2000), 0);
  Append(fold, typed, "\n", 1020);
  EXPECT_EQ(fold.wait_ms(1020), -1);
}

// Room asked for after some bytes were taken keeps the rest in front of it.
TEST(InputBuffer, RoomKeepsWhatIsNotTakenYet) {
  InputBuffer in;
  std::span<char> room = in.room(8);
  std::memcpy(room.data(), "abc", 3);
  in.grow(3);
  EXPECT_EQ(in.take(), 'a');
  room = in.room(4);
  std::memcpy(room.data(), "de", 2);
  in.grow(2);
  EXPECT_EQ(in.view(), "bcde");
  in.skip(10);
  EXPECT_TRUE(in.empty());
  EXPECT_EQ(in.take(), 0);
}

}  // namespace
}  // namespace yakka
