// What one browser may send on its console, in bytes a second. The
// library answers WebSocket pings by itself, unseen by the server, so a
// page's pings, keys and messages are all counted by the bytes that came
// over the connection; a browser over its budget is not read from until
// the budget has filled again. Nothing is lost: its bytes wait in the
// network, and a flood of pings costs the server no more than the budget.
#pragma once

#include <cstdint>

namespace yakka {

class ReadBudget {
 public:
  static constexpr int64_t kBytesPerSecond = 64 * 1024;
  static constexpr int64_t kBurstBytes = 256 * 1024;

  // The connection's bytes received so far, at `now_ms`: whether it may
  // be read from now.
  bool update(uint64_t received_total, int64_t now_ms);

 private:
  bool started_ = false;
  uint64_t last_total_ = 0;
  int64_t last_ms_ = 0;
  int64_t left_ = kBurstBytes;
};

// The bytes received so far on TCP socket `fd`; 0 when the
// system cannot tell (then nothing is held back).
uint64_t SocketBytesReceived(int fd);

}  // namespace yakka
