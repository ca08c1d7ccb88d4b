/*
 * Feeds EnterFold reads with made-up times and checks which LF and NUL bytes it drops and how long
 * it asks to wait. No descriptor or clock is involved, so the results do not depend on timing.
 */
#include "door/line/line_io.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    EnterFold fold;
    std::string typed;
    for (const Read& read : c.reads) {
      // append() does not look at how late a read is; only none_came() ends the wait without a
      // byte, so the expiry has to be played out here.
      if (read.bytes == "none") fold.none_came();
      else fold.append(typed, read.bytes, read.at_ms);
    }
    EXPECT_EQ(typed, c.typed) << c.name;
  }
}

TEST(EnterFold, WaitsOnlyForTheRestOfAnEnter) {
  EnterFold fold;
  std::string typed;
  EXPECT_EQ(fold.wait_ms(0), -1);
  fold.append(typed, "ab\r", 1000);
  EXPECT_EQ(fold.wait_ms(1010), EnterFold::kWithCrMs - 10);
  // Long overdue gives 0 rather than a negative number, since -1 means that nothing is awaited.
  EXPECT_EQ(fold.wait_ms(2000), 0);
  fold.append(typed, "\n", 1020);
  EXPECT_EQ(fold.wait_ms(1020), -1);
}

}  // namespace
}  // namespace yakka
