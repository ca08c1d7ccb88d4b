/*
 * A byte allowance that refills with time and may go into debt, fed by the kernel's count of bytes
 * received on a socket.
 */
#include "web/read_budget.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>

namespace yakka {

bool ReadBudget::update(uint64_t received_total, int64_t now_ms) {
  // The first total, or one lower than the last, only sets a new starting point and costs nothing.
  if (!started_ || received_total < last_total_) {
    started_ = true;
    last_total_ = received_total;
    last_ms_ = now_ms;
    return left_ > 0;
  }
  const int64_t elapsed = std::max<int64_t>(0, now_ms - last_ms_);
  const uint64_t came = std::min<uint64_t>(received_total - last_total_, uint64_t{1} << 40);
  // From a full 262144, 300000 bytes in one second leave -37856, so reading stops; a quiet second
  // later it is 27680 and reading goes on.
  left_ = std::min(kBurstBytes, left_ + elapsed * kBytesPerSecond / 1000) - static_cast<int64_t>(came);
  // However far over it went, the debt is paid off within a few seconds.
  left_ = std::max(left_, -4 * kBytesPerSecond);
  last_total_ = received_total;
  last_ms_ = now_ms;
  return left_ > 0;
}

uint64_t SocketBytesReceived(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
  if (length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) return 0;
  return info.tcpi_bytes_received;
}

}  // namespace yakka
