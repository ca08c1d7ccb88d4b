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

// Failures that come from the node's own file being wrong (a link, a
// directory, someone else's), not from something every node would meet.
bool NodeFileSpoilt(int error) {
  return error == ELOOP || error == EISDIR || error == ENXIO || error == EACCES || error == EPERM ||
         error == ETXTBSY || error == EADDRINUSE || error == EEXIST || error == ENOTDIR;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The node's lock, held; -1 when it cannot be had, with `passable` set
// when another door holds it or its file is spoilt: the next node may do.
int TakeNodeLock(const std::string& dir, int node, bool& passable, std::string& error) {
  passable = false;
  const std::string path = ConsoleLockPath(dir, node);
  // Never through a link, never waiting on a FIFO someone put there.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    passable = NodeFileSpoilt(errno);
    error = Reason(path);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    passable = true;
    error = path + " is not a plain file";
    close(fd);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    passable = taken || NodeFileSpoilt(errno);
    error = taken ? "node " + std::to_string(node) + " is served by another door" : Reason(path);
    close(fd);
    return -1;
  }
  return fd;
}

// False with `passable` set when the socket's name is spoilt for this node.
bool BindSocket(ConsoleListener& listener, std::optional<gid_t> sysop_group, bool& passable,
                std::string& error) {
  passable = false;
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
    passable = NodeFileSpoilt(errno);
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
    bool passable = false;
    listener.lock_fd = TakeNodeLock(dir, n, passable, error);
    if (listener.lock_fd < 0) {
      // A node taken, or whose file is spoilt (a link, a directory), is
      // passed over; a failure that would repeat on every node is not.
      if (node == 0 && passable) continue;
      return std::nullopt;
    }
    listener.node = n;
    listener.socket_path = ConsoleSocketPath(dir, n);
    if (!BindSocket(listener, sysop_group, passable, error)) {
      close(listener.lock_fd);
      if (node == 0 && passable) continue;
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
