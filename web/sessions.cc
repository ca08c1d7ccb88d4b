/*
 * Keeps the logged-in browsers in a map from token to session and builds the cookies that carry
 * the token. open() starts a session, user_of() looks it up and renews its idle time, and close()
 * or close_user() ends it early. Callers pass the time in, and all the times must come from the
 * same clock for the limits to hold.
 */
#include "web/sessions.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace yakka {

std::string RandomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  // getrandom() may return fewer bytes than asked or be interrupted, so the loop goes on until all
  // 32 are filled.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Without the kernel's randomness there is no safe token to give.
    if (n < 0) std::abort();
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool Sessions::Ended(const Session& s, int64_t now_ms) {
  // Either limit ends a session, and only once it is passed: exactly 12 hours idle is still live.
  // One used every hour still ends after 24 hours, since started_ms never moves.
  return now_ms - s.last_use_ms > kIdleLimitMs || now_ms - s.started_ms > kLifetimeMs;
}

std::string Sessions::open(const std::string& user, const std::string& address, int64_t now_ms) {
  // Ended sessions are swept whenever a new one starts.
  std::erase_if(sessions_, [&](const auto& entry) { return Ended(entry.second, now_ms); });
  std::string token = RandomToken();
  // The id is cut from a second random token, so listing it tells nothing about the map's key.
  sessions_[token] = Session{user, address, RandomToken().substr(0, 16), now_ms, now_ms};
  return token;
}

std::vector<Sessions::Listed> Sessions::list(std::string_view user, std::string_view current,
                                             int64_t now_ms) const {
  std::vector<Listed> listed;
  for (const auto& [token, s] : sessions_) {
    // Ended sessions are skipped but not erased, and being listed does not count as a use.
    if (s.user != user || Ended(s, now_ms)) continue;
    listed.push_back(Listed{s.id, s.address, now_ms - s.started_ms, now_ms - s.last_use_ms, token == current});
  }
  // The greatest age is the earliest login, so this puts the oldest first.
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.age_ms > b.age_ms; });
  return listed;
}

std::optional<std::string> Sessions::user_of(std::string_view token, int64_t now_ms) {
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  if (Ended(it->second, now_ms)) {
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
      // The token is copied before erase() destroys the entry that holds it.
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

std::string ExpiredSessionCookie(bool secure) {
  // Name and path must match those of SessionCookie(), or the browser would keep the old cookie;
  // Max-Age=0 makes it drop it.
  std::string cookie = std::string(Sessions::kCookieName) +
                       "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
  if (secure) cookie += "; Secure";
  return cookie;
}

}  // namespace yakka
