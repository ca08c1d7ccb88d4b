#include "common/key.h"

#include <string_view>

namespace yakka {

uint8_t AltScanCode(char letter) {
  // The PC keyboard's letter rows, each starting at its first key's scan code.
  struct Row {
    std::string_view keys;
    uint8_t first;
  };
  static constexpr Row kRows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper < 'A' || upper > 'Z') return 0;
  for (const Row& row : kRows) {
    size_t at = row.keys.find(upper);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first + at);
  }
  return 0;
}

}  // namespace yakka
