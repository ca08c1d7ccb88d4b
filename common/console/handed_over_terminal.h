// The sysop's terminal while it is handed over to an outside program (the
// console suspended): the normal screen shows what the program writes, and
// what it left there stays readable until the console takes it back.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

// The time and the waits of the functions below: the monotonic clock and
// poll() itself, or a test's that passes time in on a fake clock.
class TerminalWaits {
 public:
  virtual ~TerminalWaits() = default;
  virtual int64_t now_ms() const;
  virtual int poll(pollfd* fds, nfds_t count, int timeout_ms) const;
  static const TerminalWaits& System();
};

// Writes `bytes` (UTF-8 and escape sequences, as the terminal takes them)
// straight to `tty_fd`; a terminal that is gone loses them.
void WriteOnHandedOverTerminal(int tty_fd, std::string_view bytes);

// Waits until a key is typed on `tty_fd` and drops it, with the rest of a
// function or cursor key's sequence. A position report still owed is no
// key: it is dropped, also when its bytes come apart. Returns at once when `tty_fd` is no
// terminal, and early when the program is asked to stop or the terminal
// hangs up. `between` runs at least twice a second meanwhile (the program's
// watch); what it throws ends the wait. The terminal's modes are as before
// afterwards, also then.
void WaitKeyOnHandedOverTerminal(int tty_fd, const std::function<void()>& between = {},
                                 const TerminalWaits& waits = TerminalWaits::System());

// Where an outside program left the cursor, asked of the terminal itself
// (a cursor position report). `column` is 1-based, empty when the terminal
// did not answer in time. A key typed meanwhile is taken; `key_typed` tells.
// A terminal that did not answer once is given a shorter wait from then on;
// its answer may still come, and WaitKeyOnHandedOverTerminal takes it out
// of the keys (after that, CursorReportOutstanding says so).
struct HandedOverCursor {
  std::optional<int> column;
  bool key_typed = false;
};
HandedOverCursor CursorOnHandedOverTerminal(int tty_fd, const TerminalWaits& waits = TerminalWaits::System());

// How long the next position request on `tty_fd` waits for the answer.
int CursorReportWaitMs(int tty_fd);
// The terminal was asked for the position and its answer has not come yet.
bool CursorReportOutstanding(int tty_fd);

// What puts the cursor at the start of a line of its own after the
// program's output: nothing in column 1, a line end past it. Where the
// terminal did not say, a line of blanks that wraps only a line that holds
// something, then a carriage return.
std::string LineStartAfterProgram(int tty_fd, const HandedOverCursor& cursor);

}  // namespace yakka
