// The sysop's terminal while it is handed over to an outside program (the
// console suspended): the normal screen shows what the program writes, and
// what it left there stays readable until the console takes it back.
#pragma once

#include <string_view>

namespace yakka {

// Writes `bytes` (UTF-8 and escape sequences, as the terminal takes them)
// straight to `tty_fd`; a terminal that is gone loses them.
void WriteOnHandedOverTerminal(int tty_fd, std::string_view bytes);

// Waits until a key is typed on `tty_fd` and drops it, with the rest of a
// function or cursor key's sequence. Returns at once when `tty_fd` is no
// terminal, and early when the program is asked to stop or the terminal
// hangs up. The terminal's modes are as before afterwards.
void WaitKeyOnHandedOverTerminal(int tty_fd);

}  // namespace yakka
