/*
 * Keeps a failure count and the time of the last failure for each key, and works out the wait from
 * them when asked. Old entries are dropped only when a new failure is recorded.
 */
#include "web/login_throttle.h"

#include <algorithm>

namespace yakka {

namespace {

// One failure gives 1000 ms, three give 4000; seven reach 64000, cut to 60000. Stopping at the
// limit also keeps the doubling from overflowing.
int64_t WaitAfter(int failures) {
  int64_t wait = LoginThrottle::kFirstWaitMs;
  for (int i = 1; i < failures && wait < LoginThrottle::kLongestWaitMs; ++i) wait *= 2;
  return std::min(wait, LoginThrottle::kLongestWaitMs);
}

}  // namespace

int64_t LoginThrottle::wait_ms(const std::string& key, int64_t now_ms) const {
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.failures == 0) return 0;
  int64_t until = it->second.last_failure_ms + WaitAfter(it->second.failures);
  return std::max<int64_t>(0, until - now_ms);
}

void LoginThrottle::failed(const std::string& key, int64_t now_ms) {
  forget_old(now_ms);
  // A key already in the table adds no entry, so it pushes nothing out.
  if (entries_.size() >= kMaxKeys && entries_.find(key) == entries_.end()) {
    // Full of fresh failures: the oldest one goes.
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.last_failure_ms < b.second.last_failure_ms;
    });
    entries_.erase(oldest);
  }
  Entry& e = entries_[key];
  if (e.failures < 1000) ++e.failures;
  e.last_failure_ms = now_ms;
}

void LoginThrottle::succeeded(const std::string& key) { entries_.erase(key); }

void LoginThrottle::forget_old(int64_t now_ms) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now_ms - it->second.last_failure_ms > kForgetAfterMs) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace yakka
