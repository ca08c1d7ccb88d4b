// Text looked at eight bytes at a time: whether a word of it holds a byte
// of interest, so the screen's writers and the display-file reader pass
// over plain text without a test per byte.
#pragma once

#include <cstdint>
#include <cstring>

namespace yakka {

inline constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kByteHighs = 0x8080808080808080ULL;

// Eight bytes of text from `at` as one word (any alignment).
inline uint64_t LoadWord(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Nonzero when a byte of `word` is below `n` (1 to 128).
constexpr uint64_t HasByteBelow(uint64_t word, uint8_t n) { return (word - n * kByteOnes) & ~word & kByteHighs; }

// Nonzero when a byte of `word` is `byte`.
constexpr uint64_t HasByte(uint64_t word, uint8_t byte) {
  const uint64_t x = word ^ (byte * kByteOnes);
  return (x - kByteOnes) & ~x & kByteHighs;
}

}  // namespace yakka
