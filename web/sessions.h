// Logged-in browsers: a random token in an HttpOnly, SameSite=Strict
// cookie names the session. Sessions live in memory only, so restarting
// yakkaweb logs everybody out. A session ends after 12 hours unused, and
// a day after its login however much it is used.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yakka {

class Sessions {
 public:
  // A session unused this long has ended.
  static constexpr int64_t kIdleLimitMs = 12LL * 60 * 60 * 1000;
  static constexpr int64_t kLifetimeMs = 24LL * 60 * 60 * 1000;
  static constexpr const char* kCookieName = "yakkaweb";

  // One of a user's sessions as the page lists it: never its token.
  struct Listed {
    std::string id;  // random, and no part of the token
    std::string address;
    int64_t age_ms = 0;
    int64_t idle_ms = 0;
    bool current = false;
  };

  // A new session for `user`, logged in from `address`: its token.
  std::string open(const std::string& user, const std::string& address, int64_t now_ms);
  // The user of a live session, which counts as a use of it.
  std::optional<std::string> user_of(std::string_view token, int64_t now_ms);
  void close(std::string_view token);
  // Ends every session of `user`: their tokens.
  std::vector<std::string> close_user(std::string_view user);
  // The live sessions of `user`, the oldest first; `current` is the
  // token of the one asking.
  std::vector<Listed> list(std::string_view user, std::string_view current, int64_t now_ms) const;

 private:
  struct Session {
    std::string user;
    std::string address;
    std::string id;
    int64_t started_ms = 0;
    int64_t last_use_ms = 0;
  };
  static bool Ended(const Session& s, int64_t now_ms);
  std::map<std::string, Session, std::less<>> sessions_;
};

// 32 bytes from the kernel's random source as 64 hex digits.
std::string RandomToken();

// The Set-Cookie value that opens or ends a session.
std::string SessionCookie(const std::string& token, bool secure);
std::string ExpiredSessionCookie(bool secure);

}  // namespace yakka
