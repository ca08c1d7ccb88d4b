#include "common/handed_over_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "common/terminal_restore.h"

namespace yakka {
namespace {

// A stop signal interrupts the poll; the time-out only covers one that
// comes just before it.
constexpr int kStopCheckMs = 500;
// The bytes of one key's sequence arrive together.
constexpr int kSequenceMs = 30;

// 0 when nothing came within `timeout_ms`, -1 when the terminal is gone.
int ReadByte(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  char c;
  const ssize_t n = ::read(fd, &c, 1);
  if (n == 1) return 1;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;  // end of file or a hang-up
}

}  // namespace

void WriteOnHandedOverTerminal(int tty_fd, std::string_view bytes) {
  if (tty_fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(tty_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void WaitKeyOnHandedOverTerminal(int tty_fd) {
  termios saved;
  if (tty_fd < 0 || tcgetattr(tty_fd, &saved) != 0) return;
  termios raw = saved;
  // Any key counts, Ctrl-C included, and nothing is echoed.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(tty_fd, TCSANOW, &raw) != 0) return;
  for (;;) {
    if (StopRequested()) break;
    const int got = ReadByte(tty_fd, kStopCheckMs);
    if (got < 0) break;
    if (got == 0) continue;
    while (ReadByte(tty_fd, kSequenceMs) > 0) {
    }
    break;
  }
  tcsetattr(tty_fd, TCSANOW, &saved);
}

}  // namespace yakka
