// The little-endian numbers of the host's records and the message base,
// for tests that build or read those files byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yakka::test {

// Two bytes, the low one first.
std::string Le16(int value);
// Four bytes, the lowest first.
std::string Le32(uint32_t value);
// Puts the two bytes of `value` at `at`; std::out_of_range past the end.
void PutLe16(std::string& bytes, size_t at, int value);
// The 16-bit number at `at`, signed (Le16At) or not (U16At);
// std::out_of_range when it lies past the end.
int Le16At(const std::string& bytes, size_t at);
int U16At(const std::string& bytes, size_t at);

}  // namespace yakka::test
