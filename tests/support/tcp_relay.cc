/*
 * Accepts loopback connections, opens one to the target port for each and copies bytes both ways
 * until either end closes. The connected pairs belong to the one thread in run(), so they need no
 * lock; other threads only set the atomic flags and write a byte to the wake pipe. drop_all() sets
 * its flag before that byte and returns once the loop has cleared it, when the connections are
 * gone.
 */
#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/support/loopback.h"

namespace yakka::test {

namespace {

// Closed with a reset, as a connection the network lost looks to its ends.
void Reset(int fd) {
  // Linger on with a time of zero: close() discards unsent data and sends RST in place of the
  // usual FIN.
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

// Passes what one side has to the other; false when either side ended.
bool Pass(int from, int to) {
  char buf[16384];
  const ssize_t n = ::read(from, buf, sizeof buf);
  if (n <= 0) return false;
  // write() may take fewer bytes than it is given, so it goes on from done until all n are
  // through.
  for (ssize_t done = 0; done < n;) {
    const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

}  // namespace

TcpRelay::TcpRelay(int target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::pipe2(wake_, O_CLOEXEC) != 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
  stop_ = true;
  // A full pipe wakes the loop as well as a new byte would.
  if (wake_[1] >= 0 && ::write(wake_[1], "x", 1) < 0) {
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void TcpRelay::drop_all() {
  drop_ = true;
  if (::write(wake_[1], "x", 1) < 0) {
  }
  // Done once the relay's loop has taken the order.
  while (drop_) ::usleep(1000);
}

void TcpRelay::run() {
  struct Pair {
    int browser, server;
  };
  std::vector<Pair> pairs;
  auto end_all = [&] {
    for (const Pair& p : pairs) {
      Reset(p.browser);
      Reset(p.server);
    }
    pairs.clear();
  };
  while (!stop_) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (const Pair& p : pairs) {
      fds.push_back({p.browser, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (fds[1].revents != 0) {
      char buf[64];
      if (::read(wake_[0], buf, sizeof buf) < 0) {
      }
    }
    if (drop_) {
      end_all();
      drop_ = false;
      // fds still names the sockets just closed, so the round starts again with a fresh list.
      continue;
    }
    std::vector<Pair> kept;
    // Pair i has slots 2 + 2i and 3 + 2i, after the listener and the wake pipe: pair 1 is at 4 and
    // 5. pairs must therefore keep its order until this loop is over.
    for (size_t i = 0; i < pairs.size(); ++i) {
      const Pair& p = pairs[i];
      bool open = true;
      if (fds[2 + 2 * i].revents != 0) open = Pass(p.browser, p.server);
      if (open && fds[3 + 2 * i].revents != 0) open = Pass(p.server, p.browser);
      if (open) {
        kept.push_back(p);
      } else {
        ::close(p.browser);
        ::close(p.server);
      }
    }
    pairs = std::move(kept);
    if (fds[0].revents != 0) {
      const int browser = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (browser < 0) continue;
      const int server = ConnectTo(target_port_);
      if (server < 0) {
        ::close(browser);
        continue;
      }
      ++accepted_;
      pairs.push_back({browser, server});
    }
  }
  end_all();
}

}  // namespace yakka::test
