/*
 * Relays between a program on a pty and a console's socket, on a thread of its own. Output read
 * from the pty master is framed and added to the connection's queue; input frames from the socket
 * are collected in to_program_ for the master. One poll loop drives both ways until the stop
 * descriptor is written. From the thread's start to the join in finish(), the thread alone uses
 * the reader and the queue.
 */
#include "common/sharing/console_pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yakka {
namespace {

namespace cp = console_protocol;

// Above this much waiting in either direction the relay stops reading the
// other side, so a console that stops reading slows the program, not the
// door, and nothing grows without bound.
constexpr size_t kRelayLimit = 64 * 1024;
// One read fits one output frame. The limit is tested before it, so a queue of 65535 bytes may
// still grow by 4096 + 3.
constexpr size_t kChunk = 4096;
// How long the program's last output may take to reach the console.
constexpr int kLastOutputMs = 500;

bool Retry() { return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

std::unique_ptr<ConsolePtyRelay> ConsolePtyRelay::Start(int socket_fd, cp::WindowSize size,
                                                        cp::FrameReader& reader,
                                                        std::string& queued, std::string& error) {
  std::unique_ptr<ConsolePtyRelay> relay(new ConsolePtyRelay());
  relay->socket_fd_ = socket_fd;
  relay->reader_ = &reader;
  relay->queued_ = &queued;
  relay->master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (relay->master_fd_ < 0 || grantpt(relay->master_fd_) != 0 || unlockpt(relay->master_fd_) != 0) {
    error = std::string("pty: ") + std::strerror(errno);
    return nullptr;
  }
  // The door keeps the program side open until the destructor: on Linux a master whose program
  // side is closed everywhere reports a hang-up, and poll would return at once over and over.
  char name[64];
  if (ptsname_r(relay->master_fd_, name, sizeof name) != 0 ||
      (relay->program_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    error = std::string("pty: ") + std::strerror(errno);
    return nullptr;
  }
  winsize ws{};
  ws.ws_col = size.cols;
  ws.ws_row = size.rows;
  ioctl(relay->master_fd_, TIOCSWINSZ, &ws);
  // Nothing reads this counter back, so once written it stays readable and a stop is seen even if
  // the thread is not yet in poll.
  relay->stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (relay->stop_fd_ < 0) {
    error = std::string("eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  relay->thread_ = std::thread([r = relay.get()] { r->run(); });
  return relay;
}

// The thread must have ended before its descriptors are closed. run() sets master_fd_ to -1 when
// it closes it, so it is not closed twice; the socket stays open for its owner.
ConsolePtyRelay::~ConsolePtyRelay() {
  if (thread_.joinable()) finish();
  for (int fd : {master_fd_, program_fd_, stop_fd_})
    if (fd >= 0) close(fd);
}

bool ConsolePtyRelay::relay_output() {
  char buf[kChunk];
  ssize_t n = read(master_fd_, buf, sizeof buf);
  if (n > 0) {
    *queued_ += cp::EncodeFrame(cp::FrameType::kOutput, std::string_view(buf, static_cast<size_t>(n)));
    return true;
  }
  return false;
}

void ConsolePtyRelay::take_frames() {
  while (std::optional<cp::Frame> frame = reader_->next()) {
    switch (frame->type) {
      case cp::FrameType::kInput: to_program_ += frame->payload; break;
      case cp::FrameType::kResize:
        if (auto size = cp::DecodeWindowSize(frame->payload)) {
          winsize ws{};
          ws.ws_col = size->cols;
          ws.ws_row = size->rows;
          ioctl(master_fd_, TIOCSWINSZ, &ws);
        }
        break;
      case cp::FrameType::kDetach: console_gone_ = true; break;
      default: break;  // keys belong to the door's screen, which is not shown now
    }
  }
  if (reader_->broken()) console_gone_ = true;
}

void ConsolePtyRelay::run() {
  bool master_open = true;
  for (;;) {
    if (console_gone_ && master_open) {
      // Nobody is left to answer the program: hang up on it.
      close(master_fd_);
      master_fd_ = -1;
      master_open = false;
    }
    // poll skips negative descriptors, so once the console is gone only the stop descriptor can
    // end the wait.
    pollfd fds[3] = {{stop_fd_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (!console_gone_) {
      // Each side is read only while the queue towards the other has room. POLLOUT is asked for
      // only with bytes waiting, or poll would return at once on every round.
      fds[1].fd = socket_fd_;
      fds[1].events = static_cast<short>((to_program_.size() < kRelayLimit ? POLLIN : 0) |
                                         (queued_->empty() ? 0 : POLLOUT));
    }
    if (master_open) {
      fds[2].fd = master_fd_;
      fds[2].events = static_cast<short>((queued_->size() < kRelayLimit ? POLLIN : 0) |
                                         (to_program_.empty() ? 0 : POLLOUT));
    }
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[kChunk];
      ssize_t n = read(socket_fd_, buf, sizeof buf);
      if (n > 0) {
        reader_->feed(std::string_view(buf, static_cast<size_t>(n)));
        take_frames();
      } else if (n == 0 || !Retry()) {
        console_gone_ = true;
      }
    }
    if (!console_gone_ && (fds[1].revents & POLLOUT)) {
      ssize_t n = write(socket_fd_, queued_->data(), queued_->size());
      if (n > 0) queued_->erase(0, static_cast<size_t>(n));
      else if (n < 0 && !Retry()) console_gone_ = true;
    }
    if (master_open && (fds[2].revents & POLLIN)) relay_output();
    if (master_open && (fds[2].revents & POLLOUT)) {
      ssize_t n = write(master_fd_, to_program_.data(), to_program_.size());
      if (n > 0) to_program_.erase(0, static_cast<size_t>(n));
    }
  }
  // The program's last words ("Press a key...") before the door's screen.
  if (master_open)
    while (queued_->size() < kRelayLimit && relay_output()) {
    }
  // The 500 ms run anew for each wait, so a slow console that keeps reading gets more in total.
  // What is left stays in the queue for its owner, so a half-sent frame can still be completed.
  while (!console_gone_ && !queued_->empty()) {
    pollfd p{socket_fd_, POLLOUT, 0};
    if (poll(&p, 1, kLastOutputMs) <= 0) break;
    ssize_t n = write(socket_fd_, queued_->data(), queued_->size());
    if (n > 0) queued_->erase(0, static_cast<size_t>(n));
    else if (n < 0 && !Retry()) console_gone_ = true;
  }
}

// May be called again: then it only gives the result. console_gone_ is read after the join, so the
// thread cannot be changing it.
bool ConsolePtyRelay::finish() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    ssize_t n = write(stop_fd_, &one, sizeof one);
    (void)n;
    thread_.join();
  }
  return !console_gone_;
}

}  // namespace yakka
