#include "common/screen/byte_words.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

// Every byte value in every place of a word of other bytes: the tests must
// answer as a byte-by-byte look would, borrows between bytes and all.
TEST(ByteWords, AnswerAsAByteByByteLookDoes) {
  for (int filler : {0x00, 0x20, 0x41, 0x7F, 0x80, 0xFE, 0xFF}) {
    for (int value = 0; value < 256; ++value) {
      for (size_t place = 0; place < 8; ++place) {
        char bytes[8];
        std::memset(bytes, filler, sizeof bytes);
        bytes[place] = static_cast<char>(value);
        const uint64_t word = LoadWord(bytes);
        for (int n : {1, 0x0B, 0x20, 0x80}) {
          const bool below = value < n || filler < n;
          EXPECT_EQ(HasByteBelow(word, static_cast<uint8_t>(n)) != 0, below) << filler << " " << value << " " << n;
        }
        for (int wanted : {0x00, 0x0A, 0x0D, 0x1A, 0xFF}) {
          const bool has = value == wanted || filler == wanted;
          EXPECT_EQ(HasByte(word, static_cast<uint8_t>(wanted)) != 0, has) << filler << " " << value << " " << wanted;
        }
      }
    }
  }
}

}  // namespace
}  // namespace yakka
