#include "common/console/handed_over_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/console/terminal_restore.h"

namespace yakka {
namespace {

// A stop signal interrupts the poll; the time-out only covers one that
// comes just before it.
constexpr int kStopCheckMs = 500;
// The bytes of one key's sequence arrive together.
constexpr int kSequenceMs = 30;
// A terminal answers a position request at once; a slow link gets this long.
constexpr int kReportWaitMs = 500;

// 0 when nothing came within `timeout_ms`, -1 when the terminal is gone.
int ReadByte(int fd, int timeout_ms, char* got = nullptr) {
  pollfd p{fd, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  char c;
  const ssize_t n = ::read(fd, &c, 1);
  if (n == 1) {
    if (got != nullptr) *got = c;
    return 1;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;  // end of file or a hang-up
}

// The terminal in raw mode for as long as it lives: any key counts, Ctrl-C
// included, and nothing is echoed. The old modes come back on every way out.
class RawModes {
 public:
  explicit RawModes(int fd) : fd_(fd) {
    if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawModes() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawModes(const RawModes&) = delete;
  RawModes& operator=(const RawModes&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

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

void WaitKeyOnHandedOverTerminal(int tty_fd, const std::function<void()>& between) {
  RawModes raw(tty_fd);
  if (!raw.active()) return;
  for (;;) {
    if (StopRequested()) break;
    if (between) between();
    const int got = ReadByte(tty_fd, kStopCheckMs);
    if (got < 0) break;
    if (got == 0) continue;
    while (ReadByte(tty_fd, kSequenceMs) > 0) {
    }
    break;
  }
}

HandedOverCursor CursorOnHandedOverTerminal(int tty_fd) {
  HandedOverCursor cursor;
  RawModes raw(tty_fd);
  if (!raw.active()) return cursor;
  WriteOnHandedOverTerminal(tty_fd, "\x1b[6n");
  // The report is ESC [ row ; column R; anything else is a typed key.
  std::string report;
  char c;
  while (ReadByte(tty_fd, kReportWaitMs, &c) > 0) {
    if (report.empty() && c != '\x1b') {
      cursor.key_typed = true;
      continue;
    }
    report += c;
    if (c == 'R') break;
    if (report.size() > 16 || (report.size() == 2 && c != '[')) {
      cursor.key_typed = true;
      report.clear();
    }
  }
  const size_t semicolon = report.find(';');
  if (report.size() < 6 || report.back() != 'R' || semicolon == std::string::npos) return cursor;
  int column = 0;
  for (size_t i = semicolon + 1; i + 1 < report.size(); ++i) {
    if (report[i] < '0' || report[i] > '9') return cursor;
    column = std::min(column * 10 + (report[i] - '0'), 9999);
  }
  if (column >= 1) cursor.column = column;
  return cursor;
}

}  // namespace yakka
