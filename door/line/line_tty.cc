#include "door/line/line_tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace yakka {

namespace {

struct StandardRate {
  int32_t baud;
  speed_t speed;
};

constexpr StandardRate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// At release the finish screen may still be on its way; the kernel would
// block close() on it anyway, so it gets time while the caller takes it.
constexpr int kReleaseDrainMs = 30000;

bool IsRaw8N1(const termios& t) {
  constexpr tcflag_t kInputOff = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
  constexpr tcflag_t kLocalOff = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
  return (t.c_iflag & kInputOff) == 0 && (t.c_oflag & OPOST) == 0 && (t.c_lflag & kLocalOff) == 0 &&
         (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & (PARENB | CSTOPB | HUPCL)) == 0 &&
         t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
}

// tcsetattr() succeeds when any one change took, so the result is read back.
bool Apply(int fd, const termios& wanted, bool check_speed) {
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) return false;
  termios got{};
  if (::tcgetattr(fd, &got) != 0 || !IsRaw8N1(got)) return false;
  return !check_speed || cfgetospeed(&got) == cfgetospeed(&wanted);
}

}  // namespace

speed_t TtySpeedFor(int32_t baud) {
  speed_t speed = B19200;
  for (const StandardRate& r : kRates)
    if (r.baud <= baud) speed = r.speed;
  return speed;
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, int32_t baud) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<TtyLine> line(new TtyLine(fd, true));
  if (!line->set_up(true, baud)) {
    ::close(fd);
    line->fd_ = -1;
    return nullptr;
  }
  return line;
}

std::unique_ptr<TtyLine> TtyLine::Adopt(int fd) {
  std::unique_ptr<TtyLine> line(new TtyLine(fd, false));
  if (!line->set_up(false, 0)) {
    line->fd_ = -1;
    return nullptr;
  }
  return line;
}

TtyLine::~TtyLine() { release(); }

bool TtyLine::set_up(bool own_port, int32_t baud) {
  if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return false;
  saved_flags_ = ::fcntl(fd_, F_GETFL);
  if (saved_flags_ < 0 || !SetNonBlocking(fd_, true)) return false;
  int status = 0;
  // A pty has no modem lines: TIOCMGET fails with ENOTTY there.
  modem_ = ::ioctl(fd_, TIOCMGET, &status) == 0;

  termios t = saved_;
  cfmakeraw(&t);  // keeps CRTSCTS as the sysop set it with stty
  t.c_cflag |= CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CSTOPB);  // closing must not hang the caller up
  t.c_cc[VMIN] = 1;  // so that read() gives 0 only on a hang-up
  t.c_cc[VTIME] = 0;
  bool set_speed = own_port && modem_;
  if (set_speed) {
    t.c_cflag |= CLOCAL;  // no carrier needed while it is set up
    cfsetispeed(&t, TtySpeedFor(baud));
    cfsetospeed(&t, TtySpeedFor(baud));
  }
  if (!Apply(fd_, t, set_speed)) {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::fcntl(fd_, F_SETFL, saved_flags_);
    return false;
  }
  if (set_speed) {
    // With CLOCAL clear the kernel hangs the line up when DCD drops. A
    // driver that keeps CLOCAL still reports DCD through TIOCMGET.
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  return true;
}

void TtyLine::send(std::string_view bytes) {
  if (fd_ < 0 || hung_up_ || bytes.empty()) return;
  WriteOutcome out = WriteBounded(fd_, LineFdKind::kTty, bytes, pacer_.budget_ms());
  pacer_.record(out);
  if (out.closed) hung_up_ = true;
}

void TtyLine::fill(bool deciding) {
  if (!input_.buffer().empty()) return;
  if (fd_ < 0 || hung_up_) {
    input_.let_go();
    return;
  }
  const ReadStatus status =
      deciding ? input_.read_deciding(fd_, LineFdKind::kTty) : input_.read(fd_, LineFdKind::kTty);
  if (status == ReadStatus::kClosed) hung_up_ = true;
}

uint8_t TtyLine::received() {
  fill(true);
  return input_.buffer().take();
}

bool TtyLine::has_received() {
  fill(true);
  return !input_.buffer().empty();
}

bool TtyLine::ready() {
  fill(false);
  return !input_.buffer().empty();
}

std::string_view TtyLine::waiting() {
  fill(true);
  return input_.buffer().view();
}

bool TtyLine::carrier() {
  if (fd_ < 0 || hung_up_) return false;
  if (modem_) {
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) != 0) {
      hung_up_ = true;  // a hung-up tty answers EIO
      return false;
    }
    if (!(status & TIOCM_CD)) return false;
  }
  if (PeerHungUp(fd_, LineFdKind::kTty)) hung_up_ = true;
  return !hung_up_;
}

void TtyLine::set_dtr(bool raise) {
  if (fd_ < 0) return;
  if (modem_) {
    int bits = TIOCM_DTR;
    ::ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &bits);
    return;
  }
  // Without modem lines the hang-up is our side closing: the pty's other
  // side then reads what was sent and after it EIO. A pty dropped this way
  // stays dropped; raising DTR again cannot reopen it.
  if (!raise) close_fd();
}

void TtyLine::wait_sent(int max_ms) {
  if (fd_ >= 0 && !hung_up_) WaitOutputDrained(fd_, max_ms);
}

void TtyLine::hand_over() {
  if (fd_ < 0 || handed_over_) return;
  handed_over_ = ::tcgetattr(fd_, &door_modes_) == 0;
  SetNonBlocking(fd_, false);
}

void TtyLine::take_back() {
  if (fd_ < 0) return;
  // A program may have changed the modes of the open file it shared.
  if (handed_over_) ::tcsetattr(fd_, TCSANOW, &door_modes_);
  handed_over_ = false;
  SetNonBlocking(fd_, true);
}

void TtyLine::release() {
  if (fd_ < 0) return;
  if (!hung_up_) WaitOutputDrained(fd_, kReleaseDrainMs);
  // Whatever still waits would make close() block until the kernel's own
  // closing wait runs out.
  if (OutputQueued(fd_) > 0) ::tcflush(fd_, TCOFLUSH);
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::fcntl(fd_, F_SETFL, saved_flags_);
  if (owned_) ::close(fd_);
  fd_ = -1;
}

void TtyLine::close_fd() {
  ::tcsetattr(fd_, TCSANOW, &saved_);
  ::fcntl(fd_, F_SETFL, saved_flags_);
  ::close(fd_);
  fd_ = -1;
  hung_up_ = true;
}

}  // namespace yakka
