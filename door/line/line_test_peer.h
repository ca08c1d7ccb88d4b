// The caller's end of a line for the line tests: a pty master or the other
// half of a socketpair, read and written without blocking.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace yakka::linetest {

class Peer {
 public:
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    close_end();
    if (door_ >= 0) ::close(door_);
  }

  // A pty: the door's end is the slave (path()), ours the master.
  static Peer Pty() {
    Peer p;
    char name[256] = {};
    if (::openpty(&p.mine_, &p.door_, name, nullptr, nullptr) == 0) p.path_ = name;
    ::fcntl(p.mine_, F_SETFL, O_NONBLOCK);
    return p;
  }
  static Peer Sockets() {
    Peer p;
    int sv[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    p.mine_ = sv[0];
    p.door_ = sv[1];
    ::fcntl(p.mine_, F_SETFL, O_NONBLOCK);
    return p;
  }
  Peer(Peer&& o) noexcept : mine_(o.mine_), door_(o.door_), path_(o.path_) {
    o.mine_ = o.door_ = -1;
  }

  const std::string& path() const { return path_; }
  int door_fd() const { return door_; }
  int fd() const { return mine_; }
  // Once the door has opened the slave by its path, our copy must go, or
  // the door's hang-up would never show on the master.
  void drop_door_end() {
    if (door_ >= 0) ::close(door_);
    door_ = -1;
  }
  void close_end() {
    if (mine_ >= 0) ::close(mine_);
    mine_ = -1;
  }

  void write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(mine_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{mine_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return;
      }
    }
  }

  // Reads until `count` bytes came, the other side ended, or `timeout`.
  // `ended` tells whether a read reported the end (EOF or EIO).
  std::string read_for(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                       bool* ended = nullptr) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + timeout;
    if (ended) *ended = false;
    while (got.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{mine_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(mine_, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        if (ended) *ended = true;
        break;
      }
    }
    return got;
  }

 private:
  Peer() = default;
  int mine_ = -1;
  int door_ = -1;
  std::string path_;
};

// Every byte value once, in order.
inline std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

inline bool PollsWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// All that `line` gives of what came so far: one at a time by received()
// (`run` 0), or as a reader of runs takes them, at most `run` of each span
// waiting() hands out, and received() where it hands out none.
template <class SomeLine>
std::string ReadAll(SomeLine& line, size_t run) {
  std::string got;
  for (;;) {
    if (run > 0) {
      const std::string_view span = line.waiting();
      if (!span.empty()) {
        const size_t n = std::min(run, span.size());
        got.append(span.substr(0, n));
        line.take(n);
        continue;
      }
    }
    if (!line.has_received()) return got;
    got += static_cast<char>(line.received());
  }
}

}  // namespace yakka::linetest
