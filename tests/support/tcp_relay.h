// A relay on a loopback port of its own to a server's port, so a test can
// cut every connection through it at once, as a network that drops does,
// while the server and the browser go on running.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace yakka::test {

class TcpRelay {
 public:
  explicit TcpRelay(int target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Resets both ends of every connection open now; new ones are relayed.
  void drop_all();
  // Connections relayed so far.
  int accepted() const { return accepted_; }

 private:
  void run();

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> drop_{false};
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace yakka::test
