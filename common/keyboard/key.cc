#include "common/keyboard/key.h"

namespace yakka {

uint8_t AltKeyScanCode(char c) {
  if (uint8_t letter = AltScanCode(c)) return letter;
  // The keys of the top row and the punctuation keys, unshifted and
  // shifted (US layout), with the scan codes the BIOS gives them with Alt.
  struct AltKey {
    char plain;
    char shifted;
    uint8_t scan;
  };
  static constexpr AltKey kKeys[] = {
      {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123}, {'5', '%', 124},
      {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128}, {'0', ')', 129},
      {'-', '_', 130}, {'=', '+', 131}, {'[', '{', 26},  {']', '}', 27},  {';', ':', 39},
      {'\'', '"', 40}, {'`', '~', 41},  {'\\', '|', 43}, {',', '<', 51},  {'.', '>', 52},
      {'/', '?', 53},  {' ', ' ', scan::kAltSpace},
  };
  for (const AltKey& key : kKeys) {
    if (c == key.plain || c == key.shifted) return key.scan;
  }
  return 0;
}

}  // namespace yakka
