#include "common/sharing/console_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yakka {
namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The node's lock, held; -1 when it cannot be had, with `taken` set when
// another door holds it.
int TakeNodeLock(const std::string& dir, int node, bool& taken, std::string& error) {
  taken = false;
  const std::string path = ConsoleLockPath(dir, node);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = Reason(path);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    taken = errno == EWOULDBLOCK;
    error = taken ? "node " + std::to_string(node) + " is served by another door"
                                 : Reason(path);
    close(fd);
    return -1;
  }
  return fd;
}

bool BindSocket(ConsoleListener& listener, std::optional<gid_t> sysop_group, std::string& error) {
  sockaddr_un address;
  if (!FillAddress(listener.socket_path, address)) {
    error = listener.socket_path + ": name too long for a socket";
    return false;
  }
  // What a door killed on this node left; the lock says it is dead.
  struct stat st;
  if (lstat(listener.socket_path.c_str(), &st) == 0) unlink(listener.socket_path.c_str());

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = Reason("socket");
    return false;
  }
  // No moment in which the socket is open to more than its final mode.
  mode_t old_mask = umask(0177);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old_mask);
  if (bound != 0 || listen(fd, 8) != 0) {
    error = Reason(listener.socket_path);
    close(fd);
    return false;
  }
  if (sysop_group && chown(listener.socket_path.c_str(), static_cast<uid_t>(-1), *sysop_group) == 0)
    chmod(listener.socket_path.c_str(), 0660);
  listener.listen_fd = fd;
  return true;
}

}  // namespace

std::optional<ConsoleListener> ListenForConsoles(const std::string& dir, int node,
                                                 std::optional<gid_t> sysop_group,
                                                 std::string& error) {
  if (node < 0 || node > kMaxConsoleNode) {
    error = "node " + std::to_string(node) + " is out of range";
    return std::nullopt;
  }
  const int first = node == 0 ? 1 : node, last = node == 0 ? kMaxConsoleNode : node;
  for (int n = first; n <= last; ++n) {
    ConsoleListener listener;
    bool taken = false;
    listener.lock_fd = TakeNodeLock(dir, n, taken, error);
    if (listener.lock_fd < 0) {
      // Only a taken node is worth passing over; any other failure repeats.
      if (node == 0 && taken) continue;
      return std::nullopt;
    }
    listener.node = n;
    listener.socket_path = ConsoleSocketPath(dir, n);
    if (!BindSocket(listener, sysop_group, error)) {
      close(listener.lock_fd);
      return std::nullopt;
    }
    error.clear();
    return listener;
  }
  return std::nullopt;
}

void CloseListener(ConsoleListener& listener) {
  if (listener.listen_fd >= 0) {
    unlink(listener.socket_path.c_str());
    close(listener.listen_fd);
    listener.listen_fd = -1;
  }
  if (listener.lock_fd >= 0) {
    close(listener.lock_fd);
    listener.lock_fd = -1;
  }
}

int ConnectToDoor(const std::string& path, const ConsoleAccess& access, std::string& error) {
  sockaddr_un address;
  if (!FillAddress(path, address)) {
    error = path + ": name too long for a socket";
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = Reason("socket");
    return -1;
  }
  int done;
  do done = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  while (done != 0 && errno == EINTR);
  if (done != 0) {
    error = Reason(path);
    close(fd);
    return -1;
  }
  std::optional<PeerCredentials> peer = PeerOf(fd);
  if (!peer || !access.allows(peer->uid, peer->gid)) {
    error = path + ": served by user " + (peer ? std::to_string(peer->uid) : std::string("?")) +
            ", who is not allowed to run a door for this console";
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace yakka
