/*
 * Reads keys from either side until one is an answer, then echoes it to both.
 */
#include "door/output/yes_no.h"

#include <cstdint>

#include "common/keyboard/key.h"
#include "door/run_values.h"

namespace yakka {

bool WaitForYesOrNo(Terminal& terminal) {
  const std::string yellow = terminal.colour(14, 0);
  for (;;) {
    // An extended local key arrives as 0, matches neither test and is waited past.
    const uint8_t key = terminal.wait_key();
    if (key == 'Y' || key == 'y' || key == keys::kEnter) {
      terminal.send(yellow + "Y" + kLineEnd);
      return true;
    }
    if (key == 'N' || key == 'n') {
      terminal.send(yellow + "N" + kLineEnd);
      return false;
    }
  }
}

}  // namespace yakka
