#include "console/door_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/clock.h"
#include "common/sharing/console_socket.h"
#include "common/screen/cp437.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

}  // namespace

std::unique_ptr<DoorLink> DoorLink::Open(const std::string& socket_path, const ConsoleAccess& access,
                                         const cp::ConsoleHello& hello, std::string& error) {
  std::unique_ptr<DoorLink> link(new DoorLink());
  link->fd_ = ConnectToDoor(socket_path, access, error);
  if (link->fd_ < 0) return nullptr;
  // A door that refuses says why and closes, maybe before our hello arrives:
  // its refusal is read all the same.
  const bool greeted = link->send(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello(hello));
  std::optional<cp::Frame> first = link->wait_frame(kTimeoutMs);
  if (first && first->type == cp::FrameType::kBye) {
    error = Cp437MessageToUtf8(first->payload);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
  std::optional<cp::DoorHello> door;
  if (first && first->type == cp::FrameType::kDoorHello) door = cp::DecodeDoorHello(first->payload);
  if (!door || !greeted) {
    error = socket_path + ": no door answered";
    return nullptr;
  }
  if (door->version != cp::kVersion) {
    error = socket_path + ": the door speaks console protocol version " +
            std::to_string(door->version) + ", this console " + std::to_string(cp::kVersion);
    return nullptr;
  }
  link->hello_ = *door;
  return link;
}

DoorLink::~DoorLink() {
  if (fd_ >= 0) close(fd_);
}

bool DoorLink::read_available() {
  if (fd_ < 0 || closed_) return false;
  for (;;) {
    char buf[8192];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    closed_ = true;  // end of file or a broken connection
    break;
  }
  return !reader_.broken() && !closed_;
}

std::optional<cp::Frame> DoorLink::wait_frame(int timeout_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    if (std::optional<cp::Frame> frame = reader_.next()) return frame;
    if (closed_ || reader_.broken()) return std::nullopt;
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return std::nullopt;
    read_available();
  }
}

bool DoorLink::send(cp::FrameType type, std::string_view payload) {
  const std::string bytes = cp::EncodeFrame(type, payload);
  size_t done = 0;
  const int64_t deadline = MonotonicMs() + kTimeoutMs;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t left = deadline - MonotonicMs();
      pollfd p{fd_, POLLOUT, 0};
      if (left > 0 && poll(&p, 1, static_cast<int>(left)) >= 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace yakka
