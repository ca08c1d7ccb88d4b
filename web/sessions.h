// Logged-in browsers: a random token in an HttpOnly, SameSite=Strict
// cookie names the session. Sessions live in memory only, so restarting
// yakkaweb logs everybody out.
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
  static constexpr const char* kCookieName = "yakkaweb";

  // A new session for `user`: its token.
  std::string open(const std::string& user, int64_t now_ms);
  // The user of a live session, which counts as a use of it.
  std::optional<std::string> user_of(std::string_view token, int64_t now_ms);
  void close(std::string_view token);
  // Ends every session of `user`: their tokens.
  std::vector<std::string> close_user(std::string_view user);

 private:
  struct Session {
    std::string user;
    int64_t last_use_ms = 0;
  };
  std::map<std::string, Session, std::less<>> sessions_;
};

// 32 bytes from the kernel's random source as 64 hex digits.
std::string RandomToken();

// The Set-Cookie value that opens or ends a session.
std::string SessionCookie(const std::string& token, bool secure);
std::string ExpiredSessionCookie(bool secure);

}  // namespace yakka
