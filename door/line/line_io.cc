#include "door/line/line_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/clock.h"

namespace yakka {

namespace {

ssize_t WriteSome(int fd, LineFdKind kind, const char* data, size_t size) {
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, where SIGPIPE would by default end the
  // process.
  if (kind == LineFdKind::kSocket) return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  return ::write(fd, data, size);
}

}  // namespace

ReadStatus ReadWaiting(int fd, LineFdKind kind, std::span<char> into, size_t& got) {
  got = 0;
  if (fd < 0) return ReadStatus::kClosed;
  if (into.empty()) return ReadStatus::kNothing;
  for (;;) {
    ssize_t n = kind == LineFdKind::kSocket ? ::recv(fd, into.data(), into.size(), MSG_DONTWAIT)
                                             : ::read(fd, into.data(), into.size());
    if (n > 0) {
      got = static_cast<size_t>(n);
      return ReadStatus::kData;
    }
    // A tty in raw mode with VMIN 1 reads 0 only once hung up; a socket
    // only once the peer closed.
    if (n == 0) return ReadStatus::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadStatus::kNothing;
    return ReadStatus::kClosed;
  }
}

WriteOutcome WriteBounded(int fd, LineFdKind kind, std::string_view bytes, int budget_ms) {
  WriteOutcome out;
  if (fd < 0) {
    out.closed = true;
    return out;
  }
  int64_t deadline = -1;  // set at the first refusal
  size_t written_while_waiting = 0;
  while (out.written < bytes.size()) {
    ssize_t n = WriteSome(fd, kind, bytes.data() + out.written, bytes.size() - out.written);
    if (n > 0) {
      out.written += static_cast<size_t>(n);
      if (deadline >= 0) written_while_waiting += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      out.closed = true;
      return out;
    }
    int64_t now = MonotonicMs();
    if (deadline < 0) deadline = now + budget_ms;
    int64_t left = deadline - now;
    if (left <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) break;
    // A hang-up without room to write: the write would fail with EIO.
    if (r > 0 && ((p.revents & (POLLERR | POLLNVAL)) ||
                  ((p.revents & POLLHUP) && !(p.revents & POLLOUT)))) {
      out.closed = true;
      return out;
    }
  }
  if (out.written < bytes.size())
    out.stalled = budget_ms > 0 ? written_while_waiting == 0 : out.written == 0;
  return out;
}

bool PeerHungUp(int fd, LineFdKind kind) {
  if (fd < 0) return true;
  short events = POLLIN;
  if (kind == LineFdKind::kSocket) events |= POLLRDHUP;
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

size_t OutputQueued(int fd) {
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<size_t>(queued);
}

void WaitOutputDrained(int fd, int max_ms) {
  // Progress is judged over this long: a line at 300 bps moves a byte in
  // about 33 ms, so a quarter second without change means nobody reads.
  constexpr int kStillMs = 250;
  constexpr int kStepMs = 10;
  int64_t end = MonotonicMs() + max_ms;
  size_t last = OutputQueued(fd);
  int64_t last_change = MonotonicMs();
  while (last > 0) {
    int64_t now = MonotonicMs();
    if (now >= end || now - last_change >= kStillMs) return;
    // No event tells when a queue shrinks, so it is sampled.
    ::poll(nullptr, 0, kStepMs);
    size_t q = OutputQueued(fd);
    if (q != last) {
      last = q;
      last_change = MonotonicMs();
    }
  }
}

bool SetNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  // The flags belong to the open file and not to this descriptor, so a process that shares it sees
  // the change too.
  return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0;
}

size_t EnterFold::fold(std::span<char> bytes, int64_t now_ms) {
  char* const data = bytes.data();
  const size_t size = bytes.size();
  size_t from = 0;  // the next byte to look at
  size_t kept = 0;  // bytes kept so far, at the front
  auto ends_enter = [&] {
    if (from < size && (data[from] == '\0' || data[from] == '\n')) ++from;
  };
  if (after_cr_ && size > 0) {
    after_cr_ = false;
    ends_enter();
  }
  while (from < size) {
    const void* cr = std::memchr(data + from, '\r', size - from);
    const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) + 1 : size;
    if (kept != from) std::memmove(data + kept, data + from, end - from);
    kept += end - from;
    from = end;
    if (!cr) break;
    if (from == size) {
      after_cr_ = true;
      cr_ms_ = now_ms;
      break;
    }
    ends_enter();
  }
  return kept;
}

int64_t EnterFold::wait_ms(int64_t now_ms) const {
  if (!after_cr_) return -1;
  return std::max<int64_t>(0, cr_ms_ + kWithCrMs - now_ms);
}

bool ReadableWithin(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

ReadStatus TypedInput::read(int fd, LineFdKind kind) {
  if (!in_.empty()) return ReadStatus::kData;
  return read_once(fd, kind);
}

ReadStatus TypedInput::read_deciding(int fd, LineFdKind kind) {
  ReadStatus status = read(fd, kind);
  while (in_.empty() && cr_held_ && status != ReadStatus::kClosed) {
    const int64_t left = fold_.wait_ms(MonotonicMs());
    if (left > 0 && !ReadableWithin(fd, static_cast<int>(left))) {
      fold_.none_came();
      let_go();
      break;
    }
    // What came, or the CR alone once its time is up.
    status = read_once(fd, kind);
  }
  return status;
}

void TypedInput::let_go() {
  if (!cr_held_) return;
  cr_held_ = false;
  in_.room(1)[0] = '\r';
  in_.grow(1);
}

ReadStatus TypedInput::read_once(int fd, LineFdKind kind) {
  // A held CR goes in front of what comes.
  const size_t lead = cr_held_ ? 1 : 0;
  const std::span<char> room = in_.room(lead + InputBuffer::kChunk);
  size_t got = 0;
  const ReadStatus status = ReadWaiting(fd, kind, room.subspan(lead), got);
  if (got == 0) {
    if (cr_held_ && (status == ReadStatus::kClosed || fold_.wait_ms(MonotonicMs()) == 0)) {
      fold_.none_came();
      let_go();
    }
    return status;
  }
  if (lead > 0) room[0] = '\r';
  // The clock is read only for a read that ends on a CR.
  const bool ends_on_cr = room[lead + got - 1] == '\r';
  const size_t kept = lead + fold_.fold(room.subspan(lead, got), ends_on_cr ? MonotonicMs() : 0);
  // Folding never drops a CR, so a read that ended on one still does.
  cr_held_ = ends_on_cr;
  in_.grow(ends_on_cr ? kept - 1 : kept);
  return status;
}

int SetUrgentInline(int fd) {
  int old = 0;
  socklen_t len = sizeof old;
  if (::getsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &old, &len) != 0) old = 0;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
  return old;
}

void RestoreUrgentInline(int fd, int setting) {
  ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &setting, sizeof setting);
}

uint8_t InputBuffer::take() {
  // This 0 looks the same as a received NUL; empty() tells them apart.
  if (empty()) return 0;
  return static_cast<uint8_t>(data_[pos_++]);
}

std::span<char> InputBuffer::room(size_t count) {
  if (pos_ > 0) {
    // Only what is not taken yet moves (usually nothing: lines read when empty).
    std::memmove(data_.data(), data_.data() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
  }
  if (data_.size() < size_ + count) data_.resize(size_ + count);
  return std::span<char>(data_.data() + size_, count);
}

}  // namespace yakka
