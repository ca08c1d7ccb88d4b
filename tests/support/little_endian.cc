/*
 * Converts by shifting and masking, so the byte order of the machine running the tests does not
 * matter.
 */
#include "tests/support/little_endian.h"

#include <cstdint>
#include <stdexcept>

namespace yakka::test {

std::string Le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }

std::string Le32(uint32_t value) { return Le16(static_cast<int>(value & 0xFFFF)) + Le16(static_cast<int>(value >> 16)); }

void PutLe16(std::string& bytes, size_t at, int value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8 & 0xFF);
}

int U16At(const std::string& bytes, size_t at) {
  // Both bytes must exist, as the reads below are unchecked.
  if (at + 1 >= bytes.size()) throw std::out_of_range("record too short for offset " + std::to_string(at));
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

int Le16At(const std::string& bytes, size_t at) {
  const int value = U16At(bytes, at);
  // The upper half of the range is negative: 0xFFFF gives -1, while 0x7FFF stays 32767.
  return value >= 0x8000 ? value - 0x10000 : value;
}

}  // namespace yakka::test
