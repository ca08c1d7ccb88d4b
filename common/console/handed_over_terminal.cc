#include "common/console/handed_over_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/console/terminal_restore.h"
#include "common/keyboard/cursor_report.h"

namespace yakka {
namespace {

// A stop signal interrupts the poll; the time-out only covers one that
// comes just before it.
constexpr int kStopCheckMs = 500;
// The bytes of one key's sequence arrive together.
constexpr int kSequenceMs = 30;
// A terminal answers a position request at once; a slow link gets this long.
constexpr int kReportWaitMs = 500;
// A terminal that did not answer once is not waited for as long again.
constexpr int kSilentReportWaitMs = 100;
// The bytes of a report that come apart (a slow link) are this far apart
// at most.
constexpr int kReportGapMs = 500;
// Terminals told apart; more than this are not remembered.
constexpr size_t kKnownTerminals = 16;

// What the program learnt of a terminal's answers to position requests.
struct Answers {
  dev_t device = 0;
  bool silent = false;       // it did not answer in time, last it was asked
  bool outstanding = false;  // and that answer has not come since
};

// The terminal behind `fd`, or null when it is no character device.
Answers* AnswersOf(int fd) {
  static std::vector<Answers> known;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return nullptr;
  for (Answers& answers : known) {
    if (answers.device == st.st_rdev) return &answers;
  }
  if (known.size() >= kKnownTerminals) known.erase(known.begin());
  known.push_back({st.st_rdev});
  return &known.back();
}

int WaitMsFor(const Answers* answers) {
  return answers != nullptr && answers->silent ? kSilentReportWaitMs : kReportWaitMs;
}

// 0 when nothing came within `timeout_ms`, -1 when the terminal is gone.
int ReadByte(const TerminalWaits& waits, int fd, int timeout_ms, char* got = nullptr) {
  pollfd p{fd, POLLIN, 0};
  const int ready = waits.poll(&p, 1, timeout_ms);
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

int64_t TerminalWaits::now_ms() const { return MonotonicMs(); }

int TerminalWaits::poll(pollfd* fds, nfds_t count, int timeout_ms) const { return ::poll(fds, count, timeout_ms); }

const TerminalWaits& TerminalWaits::System() {
  static const TerminalWaits system;
  return system;
}

void WriteOnHandedOverTerminal(int tty_fd, std::string_view bytes) {
  if (tty_fd < 0) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(tty_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void WaitKeyOnHandedOverTerminal(int tty_fd, const std::function<void()>& between, const TerminalWaits& waits) {
  RawModes raw(tty_fd);
  if (!raw.active()) return;
  Answers* answers = AnswersOf(tty_fd);
  for (;;) {
    if (StopRequested()) break;
    if (between) between();
    char c;
    const int got = ReadByte(waits, tty_fd, kStopCheckMs, &c);
    if (got < 0) break;
    if (got == 0) continue;
    if (answers != nullptr && answers->outstanding && c == '\x1b') {
      std::string held(1, c);
      while (MatchCursorReport(held).kind == CursorReportMatch::Kind::kPartial &&
             ReadByte(waits, tty_fd, kReportGapMs, &c) > 0) {
        held += c;
      }
      if (MatchCursorReport(held).kind == CursorReportMatch::Kind::kWhole) {
        // The late answer: the terminal does answer, only slowly.
        *answers = {answers->device};
        continue;
      }
    }
    while (ReadByte(waits, tty_fd, kSequenceMs) > 0) {
    }
    break;
  }
}

HandedOverCursor CursorOnHandedOverTerminal(int tty_fd, const TerminalWaits& waits) {
  using Kind = CursorReportMatch::Kind;
  HandedOverCursor cursor;
  RawModes raw(tty_fd);
  if (!raw.active()) return cursor;
  Answers* answers = AnswersOf(tty_fd);
  int64_t deadline = waits.now_ms() + WaitMsFor(answers);
  bool extended = false;
  WriteOnHandedOverTerminal(tty_fd, "\x1b[6n");
  // Keys typed meanwhile come before the report, or between its bytes as
  // they cannot; anything that is not the report is a key.
  std::string held;
  for (;;) {
    CursorReportMatch match = MatchCursorReport(held);
    while (!held.empty() && match.kind == Kind::kNone) {
      cursor.key_typed = true;
      held.erase(0, 1);
      match = MatchCursorReport(held);
    }
    if (match.kind == Kind::kWhole) {
      if (match.column >= 1) cursor.column = match.column;
      if (answers != nullptr) *answers = {answers->device};
      return cursor;
    }
    int64_t left = deadline - waits.now_ms();
    if (left <= 0 && match.kind == Kind::kPartial && !extended) {
      // The rest of a report that has begun is worth one more wait.
      extended = true;
      deadline += kReportGapMs;
      left = kReportGapMs;
    }
    if (left <= 0) break;
    char c;
    const int got = ReadByte(waits, tty_fd, static_cast<int>(left), &c);
    if (got < 0) break;
    if (got > 0) held += c;
  }
  if (answers != nullptr) {
    answers->silent = true;
    answers->outstanding = true;
  }
  return cursor;
}

int CursorReportWaitMs(int tty_fd) { return WaitMsFor(AnswersOf(tty_fd)); }

bool CursorReportOutstanding(int tty_fd) {
  const Answers* answers = AnswersOf(tty_fd);
  return answers != nullptr && answers->outstanding;
}

std::string LineStartAfterProgram(int tty_fd, const HandedOverCursor& cursor) {
  if (cursor.column) return *cursor.column == 1 ? "" : "\r\n";
  winsize size{};
  if (ioctl(tty_fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return "\r\n";
  // From column 1 the blanks fill the line and the cursor waits at its end
  // for the next character; from further on they wrap to the next line.
  // Either way the carriage return lands in column 1 of an empty line.
  return "\x1b[0m" + std::string(size.ws_col, ' ') + "\r";
}

}  // namespace yakka
