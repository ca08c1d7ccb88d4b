/*
 * Cuts text by lead bytes alone; continuation bytes are not checked, so malformed input is still
 * cut up without losing a byte.
 */
#include "tests/support/utf8_characters.h"

#include <algorithm>

namespace yakka::test {

size_t Utf8SequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

std::vector<std::string> Utf8Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[i]));
    characters.emplace_back(text.substr(i, std::min(length, text.size() - i)));
    // May step past the end after a cut-off sequence, which ends the loop.
    i += length;
  }
  return characters;
}

}  // namespace yakka::test
