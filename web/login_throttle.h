// Slows down guessing: after each failed login from an address, or for an
// account, the next try is refused until a wait has passed, doubling with
// every failure (1 s, 2 s, 4 s ... at most a minute). A success clears it.
// Times are passed in so the waits are testable without sleeping.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace yakka {

class LoginThrottle {
 public:
  static constexpr int64_t kFirstWaitMs = 1000;
  static constexpr int64_t kLongestWaitMs = 60000;
  // Failures older than this are forgotten.
  static constexpr int64_t kForgetAfterMs = 15 * 60 * 1000;
  // Keys kept at most, so a flood of addresses cannot grow it without end.
  static constexpr size_t kMaxKeys = 4096;

  // Milliseconds before `key` may try again; 0 when it may now.
  int64_t wait_ms(const std::string& key, int64_t now_ms) const;
  void failed(const std::string& key, int64_t now_ms);
  void succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    int64_t last_failure_ms = 0;
  };
  void forget_old(int64_t now_ms);
  std::map<std::string, Entry> entries_;
};

}  // namespace yakka
