// Eight bytes at a time: the chat looks through a run of typed text for the
// few bytes it stops at (controls, Delete, spaces, line ends), the local
// writer and the display-file reader through text for the bytes they act
// on, and the text between them costs one step per eight bytes, not one per
// byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yakka::byte_scan {

inline constexpr size_t kWord = 8;
inline constexpr uint64_t kOnes = 0x0101010101010101;
inline constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;

// The eight bytes at `at`, of any alignment.
inline uint64_t Load(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, kWord);
  return word;
}

// 0x80 in every byte of `word` that is `c`, and nowhere else.
constexpr uint64_t Equal(uint64_t word, uint8_t c) {
  const uint64_t v = word ^ (kOnes * c);
  // A byte's high bit is set by its low seven bits carrying, or was set.
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// 0x80 in every byte of `word` below `n` (1 to 128), and nowhere else.
constexpr uint64_t Below(uint64_t word, uint8_t n) {
  return ~(((word & kLow7) + kOnes * static_cast<uint8_t>(0x80 - n)) | word | kLow7);
}

// The place in the loaded word of the first byte `marks` (from Equal or
// Below) marks; `marks` must not be 0.
constexpr size_t FirstMarked(uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(marks)) / 8;
  else return static_cast<size_t>(std::countl_zero(marks)) / 8;
}

// `marks` without the mark of the byte at `place`.
constexpr uint64_t Unmark(uint64_t marks, size_t place) {
  const size_t shift = std::endian::native == std::endian::little ? 8 * place : 8 * (kWord - 1 - place);
  return marks & ~(uint64_t{0x80} << shift);
}

}  // namespace yakka::byte_scan
