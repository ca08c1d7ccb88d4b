/*
 * Turns a descriptor number into a line and runs the socket kind on top of line_io. The methods
 * that look for input go through fill(), which reads from the kernel only once the buffer is used
 * up. A hang-up sets hung_up_ for good and stops further reads and sends, though bytes already
 * buffered can still be taken.
 */
#include "door/line/line_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/line_names.h"
#include "door/line/line_tty.h"

namespace yakka {

std::unique_ptr<Line> OpenFdLine(std::string_view number) {
  std::optional<int> fd = ParseFdNumber(number);
  if (!fd || ::fcntl(*fd, F_GETFD) < 0) return nullptr;
  if (IsConnectedSocket(*fd)) return SocketLine::Adopt(*fd);
  if (::isatty(*fd)) return TtyLine::Adopt(*fd);
  return nullptr;
}

std::unique_ptr<SocketLine> SocketLine::Adopt(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || !SetNonBlocking(fd, true)) return nullptr;
  return std::unique_ptr<SocketLine>(new SocketLine(fd, flags, SetUrgentInline(fd)));
}

SocketLine::~SocketLine() { release(); }

void SocketLine::send(std::string_view bytes) {
  if (fd_ < 0 || hung_up_ || bytes.empty()) return;
  // What does not go within the budget is dropped, not queued; after a stall the budget is 0.
  WriteOutcome out = WriteBounded(fd_, LineFdKind::kSocket, bytes, pacer_.budget_ms());
  pacer_.record(out);
  if (out.closed) hung_up_ = true;
}

void SocketLine::fill(bool deciding) {
  if (!input_.buffer().empty()) return;
  if (fd_ < 0 || hung_up_) {
    // No LF can follow any more, so a held CR moves to the buffer instead of being lost.
    input_.let_go();
    return;
  }
  const ReadStatus status =
      deciding ? input_.read_deciding(fd_, LineFdKind::kSocket) : input_.read(fd_, LineFdKind::kSocket);
  if (status == ReadStatus::kClosed) hung_up_ = true;
}

uint8_t SocketLine::received() {
  fill(true);
  return input_.buffer().take();
}

bool SocketLine::has_received() {
  fill(true);
  return !input_.buffer().empty();
}

// Never waits: a CR held alone counts as nothing until its 50 ms are up, where has_received() may
// wait for them.
bool SocketLine::ready() {
  fill(false);
  return !input_.buffer().empty();
}

std::string_view SocketLine::waiting() {
  fill(true);
  return input_.buffer().view();
}

bool SocketLine::carrier() {
  if (fd_ < 0 || hung_up_) return false;
  if (PeerHungUp(fd_, LineFdKind::kSocket)) hung_up_ = true;
  return !hung_up_;
}

void SocketLine::set_dtr(bool raise) {
  // Shutting down reaches every copy of the socket, the BBS's included,
  // as lowering DTR reaches the modem. What was sent still goes out first.
  if (raise || fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  hung_up_ = true;
}

void SocketLine::wait_sent(int max_ms) {
  if (fd_ >= 0 && !hung_up_) WaitOutputDrained(fd_, max_ms);
}

// O_NONBLOCK is shared by all copies of the descriptor, so a program using one would otherwise
// meet EAGAIN.
void SocketLine::hand_over() {
  if (fd_ >= 0) SetNonBlocking(fd_, false);
}

void SocketLine::take_back() {
  if (fd_ >= 0) SetNonBlocking(fd_, true);
}

void SocketLine::release() {
  if (fd_ < 0) return;
  RestoreUrgentInline(fd_, saved_oob_inline_);
  ::fcntl(fd_, F_SETFL, saved_flags_);
  // Makes a second release(), such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace yakka
