/*
 * Keeps the logins in a map from token to user and last use, and builds the cookie text that
 * carries the token. Opening adds an entry, a lookup renews it, and the other calls remove
 * entries. Times come from the caller and must share one clock, since idle time is a plain
 * subtraction.
 */
#include "web/sessions.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace yakka {

std::string RandomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    // A call may fill less than was asked, so the loop carries on from `got`.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Without the kernel's randomness there is no safe token to give.
    if (n < 0) std::abort();
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: byte 0xAF becomes "af".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::string Sessions::open(const std::string& user, int64_t now_ms) {
  // Ended sessions are swept whenever a new one starts.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // `erase` hands back the next entry, as the erased iterator can't be advanced. Idle for
    // exactly the limit still counts as live.
    it = now_ms - it->second.last_use_ms > kIdleLimitMs ? sessions_.erase(it) : std::next(it);
  }
  std::string token = RandomToken();
  sessions_[token] = Session{user, now_ms};
  return token;
}

std::optional<std::string> Sessions::user_of(std::string_view token, int64_t now_ms) {
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  // Checked here too, because the sweep runs just when a session opens.
  if (now_ms - it->second.last_use_ms > kIdleLimitMs) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.last_use_ms = now_ms;
  return it->second.user;
}

void Sessions::close(std::string_view token) {
  auto it = sessions_.find(token);
  if (it != sessions_.end()) sessions_.erase(it);
}

std::vector<std::string> Sessions::close_user(std::string_view user) {
  std::vector<std::string> tokens;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.user == user) {
      // The token is copied before `erase` destroys its key.
      tokens.push_back(it->first);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return tokens;
}

std::string SessionCookie(const std::string& token, bool secure) {
  std::string cookie = std::string(Sessions::kCookieName) + "=" + token +
                       "; Path=/; HttpOnly; SameSite=Strict";
  if (secure) cookie += "; Secure";
  return cookie;
}

// Browsers replace a cookie by name and path, so both must match those of SessionCookie. Max-Age=0
// then drops it.
std::string ExpiredSessionCookie(bool secure) {
  std::string cookie = std::string(Sessions::kCookieName) +
                       "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
  if (secure) cookie += "; Secure";
  return cookie;
}

}  // namespace yakka
