/*
 * Counts connections by address and refuses one beyond the limit. by_fd_ keeps the address each
 * descriptor was counted for and counts_ the sums; admit and forget change both together, so they
 * agree.
 */
#include "web/connection_limits.h"

#include <netdb.h>
#include <sys/socket.h>

namespace yakka {

// by_fd_ is erased last because it->second is the key looked up first. An address whose count
// falls to zero leaves counts_, which keeps the map from growing.
void ConnectionLimits::forget(std::map<int, std::string>::iterator it) {
  auto count = counts_.find(it->second);
  if (count != counts_.end() && --count->second == 0) counts_.erase(count);
  by_fd_.erase(it);
}

bool ConnectionLimits::admit(int fd, const std::string& address) {
  // The number is handed out again: its old connection has closed.
  if (auto old = by_fd_.find(fd); old != by_fd_.end()) forget(old);
  if (open_from(address) >= kMaxPerAddress) {
    for (auto it = by_fd_.begin(); it != by_fd_.end();) {
      // Taken before forget, which erases `it` and makes it invalid.
      auto next = std::next(it);
      if (it->second == address && !still_open_(it->first, address)) forget(it);
      it = next;
    }
    if (open_from(address) >= kMaxPerAddress) return false;
  }
  by_fd_[fd] = address;
  ++counts_[address];
  return true;
}

size_t ConnectionLimits::open_from(const std::string& address) const {
  auto it = counts_.find(address);
  return it == counts_.end() ? 0 : it->second;
}

std::string SocketPeerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return {};
  if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) return {};
  char host[NI_MAXHOST] = "";
  // NI_NUMERICHOST gives the address as digits, without waiting for a name lookup.
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return {};
  }
  return host;
}

}  // namespace yakka
