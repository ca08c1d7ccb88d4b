// Connections from one address at once are capped: a client that opens
// thousands and never finishes a request is refused at the door rather
// than held (each connection costs the server memory and a place in the
// library's loop, and a login from elsewhere would wait behind them).
// The count follows the descriptors: an accepted descriptor number the
// system hands out again means its old connection has closed, and before
// an address is refused its descriptors are asked whether they are still
// its connections, so the count never goes stale.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace yakka {

class ConnectionLimits {
 public:
  // A browser opens six or so at once, and one more for each page's
  // console.
  static constexpr size_t kMaxPerAddress = 32;

  // Whether `fd` is still the connection from `address` counted before.
  using StillOpen = std::function<bool(int fd, const std::string& address)>;

  explicit ConnectionLimits(StillOpen still_open) : still_open_(std::move(still_open)) {}

  // Whether the connection just accepted on `fd` from `address` is taken;
  // a connection taken is counted until its descriptor is gone.
  bool admit(int fd, const std::string& address);
  size_t open_from(const std::string& address) const;

 private:
  void forget(std::map<int, std::string>::iterator it);

  StillOpen still_open_;
  std::map<int, std::string> by_fd_;
  std::map<std::string, size_t> counts_;
};

// The numeric address of the peer of socket `fd`; empty when it has none
// (closed, or not a network socket).
std::string SocketPeerAddress(int fd);

}  // namespace yakka
