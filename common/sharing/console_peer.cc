/*
 * Carries the console's side of one door connection and lists the sockets there are to connect to.
 * read_available moves bytes from the socket into the frame reader, where next_frame picks them
 * up; send appends to `unsent_`, and flush passes on as much as the socket takes. Only reading
 * sets `closed_`, and send refuses frames from then on.
 */
#include "common/sharing/console_peer.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/clock.h"
#include "common/sharing/console_socket.h"

namespace yakka {
namespace {

constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxReadPerTurn = 256 * 1024;

}  // namespace

std::unique_ptr<ConsolePeer> ConsolePeer::Connect(const std::string& socket_path, const ConsoleAccess& access,
                                                  std::string& error) {
  const int fd = ConnectToDoor(socket_path, access, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ConsolePeer>(new ConsolePeer(fd));
}

ConsolePeer::~ConsolePeer() { ::close(fd_); }

bool ConsolePeer::read_available() {
  char buf[kReadChunk];
  size_t total = 0;
  // The limit is tested before each read, so one call may pass it by less than a chunk.
  while (!closed_ && total < kMaxReadPerTurn) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      closed_ = true;  // end of file or a broken connection
      break;
    }
    reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
    total += static_cast<size_t>(n);
  }
  if (!closed_) flush();
  return open();
}

bool ConsolePeer::send(std::string frame) {
  // A frame is taken whole or not at all; a part of one would make the door cut all later frames
  // wrongly.
  if (closed_ || unsent_.size() + frame.size() > kMaxUnsent) return false;
  unsent_ += frame;
  flush();
  return true;
}

bool ConsolePeer::flush() {
  while (!unsent_.empty()) {
    const ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A full socket is no failure: the result is true with bytes still queued.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    unsent_.erase(0, static_cast<size_t>(n));
  }
  return true;
}

bool ConsolePeer::wait_sent(int timeout_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    if (!flush()) return false;
    if (unsent_.empty()) return true;
    // Worked out anew each round, so partial sends and interrupted polls do not lengthen the wait.
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
}

void ConsolePeer::wait_readable(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  poll(&p, 1, std::max(0, timeout_ms));
}

std::vector<DoorEntry> FindDoors(const std::string& run_dir) {
  std::vector<DoorEntry> doors;
  DIR* dir = opendir(run_dir.c_str());
  if (dir == nullptr) return doors;
  while (dirent* entry = readdir(dir)) {
    const int node = NodeOfSocketName(entry->d_name);
    if (node > 0) doors.push_back({node, run_dir + "/" + entry->d_name});
  }
  closedir(dir);
  std::sort(doors.begin(), doors.end(), [](const DoorEntry& a, const DoorEntry& b) { return a.node < b.node; });
  return doors;
}

}  // namespace yakka
