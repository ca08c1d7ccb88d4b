/*
 * Compares the eight-bytes-at-once search with a plain check of each byte, for exact matches and
 * for upper limits.
 */
#include "common/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace yakka {
namespace {

using namespace byte_scan;

// Every byte value at every place of a word among random neighbours: the
// marks are exactly the bytes asked for, found in order.
TEST(ByteScan, MarksExactlyTheBytesAskedForInOrder) {
  // The fixed seed gives the same neighbours on every run, so a failure can be repeated.
  std::mt19937 random(8);
  for (int value = 0; value < 256; ++value) {
    for (size_t place = 0; place < kWord; ++place) {
      std::string bytes(kWord, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      bytes[place] = static_cast<char>(value);
      const uint64_t word = Load(bytes.data());
      // The placed value is itself in the list, so at least one search per word must find
      // something, at `place`.
      for (const uint8_t c : {uint8_t{0}, uint8_t{' '}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}, static_cast<uint8_t>(value)}) {
        std::string marked;
        // Taking off the first mark until none is left spells the places in order: matches at 2
        // and 5 give "25".
        for (uint64_t marks = Equal(word, c); marks != 0;) {
          const size_t at = FirstMarked(marks);
          marked += static_cast<char>('0' + at);
          marks = Unmark(marks, at);
        }
        std::string expected;
        for (size_t i = 0; i < kWord; ++i) {
          if (static_cast<uint8_t>(bytes[i]) == c) expected += static_cast<char>('0' + i);
        }
        ASSERT_EQ(marked, expected) << "value " << value << " at " << place << ", looking for " << int{c};
      }
      // 1 and 128 are the ends of the range Below accepts.
      for (const uint8_t n : {uint8_t{1}, uint8_t{14}, uint8_t{' '}, uint8_t{128}}) {
        const uint64_t marks = Below(word, n);
        for (size_t i = 0; i < kWord; ++i) {
          const bool expected = static_cast<uint8_t>(bytes[i]) < n;
          // Unmark changes `marks` only if byte `i` was marked, so this reads one mark in either
          // byte order.
          ASSERT_EQ(Unmark(marks, i) != marks, expected) << "value " << value << " at " << place << ", below " << int{n};
        }
      }
    }
  }
}

}  // namespace
}  // namespace yakka
