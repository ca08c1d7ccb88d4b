/*
 * Parses the lock setting first, then offers the result to the virtual console's locks and, if
 * those cannot be opened, to states kept by the program.
 */
#include "common/keyboard/keyboard_locks.h"
#include "common/keyboard/keyboard_locks_kept.h"
#include "common/keyboard/keyboard_locks_vt.h"

#include <cctype>
#include <string>

namespace yakka {

LockStates ParseLockStates(std::string_view text) {
  LockStates states;
  size_t i = 0;
  while (i < text.size()) {
    std::string word;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    // A separator gives an empty word; stepping over it keeps the loop moving. Words are compared
    // whole, so "scrollx" sets nothing.
    if (word.empty()) {
      ++i;
      continue;
    }
    if (word == "scroll" || word == "scrolllock") states.scroll = true;
    else if (word == "caps" || word == "capslock") states.caps = true;
    else if (word == "num" || word == "numlock") states.num = true;
    else if (word == "insert" || word == "ins") states.insert = true;
  }
  return states;
}

std::unique_ptr<KeyboardLocks> OpenKeyboardLocks(int tty_fd, std::string_view initial) {
  LockStates start = ParseLockStates(initial);
  if (auto vt = OpenVtKeyboardLocks(tty_fd, start)) return vt;
  return OpenKeptKeyboardLocks(start);
}

}  // namespace yakka
