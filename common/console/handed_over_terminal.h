// The sysop's terminal while it is handed over to an outside program (the
// console suspended): the normal screen shows what the program writes, and
// what it left there stays readable until the console takes it back.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace yakka {

// Writes `bytes` (UTF-8 and escape sequences, as the terminal takes them)
// straight to `tty_fd`; a terminal that is gone loses them.
void WriteOnHandedOverTerminal(int tty_fd, std::string_view bytes);

// Waits until a key is typed on `tty_fd` and drops it, with the rest of a
// function or cursor key's sequence. Returns at once when `tty_fd` is no
// terminal, and early when the program is asked to stop or the terminal
// hangs up. `between` runs at least twice a second meanwhile (the program's
// watch); what it throws ends the wait. The terminal's modes are as before
// afterwards, also then.
void WaitKeyOnHandedOverTerminal(int tty_fd, const std::function<void()>& between = {});

// Where an outside program left the cursor, asked of the terminal itself
// (a cursor position report). `column` is 1-based, empty when the terminal
// did not answer in time. A key typed meanwhile is taken; `key_typed` tells.
struct HandedOverCursor {
  std::optional<int> column;
  bool key_typed = false;
};
HandedOverCursor CursorOnHandedOverTerminal(int tty_fd);

}  // namespace yakka
