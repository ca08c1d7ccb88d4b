// What yakkaweb answers to each HTTP request, apart from how HTTP is
// spoken: the checks on a request's head, the login and logout, the pages
// and their files, and whether a WebSocket may open. Pure logic over plain
// records, so every answer can be tested and fuzzed without a socket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "web/accounts.h"
#include "web/http_fields.h"
#include "web/login_throttle.h"
#include "web/sessions.h"
#include "web/web_settings.h"

namespace yakka {

class ReadingApi;

// Limits on what a browser may send; beyond them the request is refused.
inline constexpr size_t kMaxPathBytes = 2048;
inline constexpr size_t kMaxHeaderBytes = 8192;
inline constexpr size_t kMaxFormBytes = 4096;

// One request as it came: header values as their texts (a repeated header
// joined with ','), empty when absent.
struct HttpRequest {
  std::string method;  // "GET", "HEAD", "POST", "PUT", ...; "WebSocket" for an upgrade
  std::string path;
  std::string query;
  std::string peer;
  std::string origin;
  std::string host;
  std::string cookie;
  std::string content_length;
  std::string transfer_encoding;
  size_t header_bytes = 0;  // all header values together
  std::string body;
};

struct HttpAnswer {
  unsigned status = 200;
  std::string body;
  // A file of the page's assets to send as the body, with its type.
  std::string asset_file;
  std::string content_type;
  // The file may be kept by the browser: its URL names the version.
  bool cacheable = false;
  bool head_only = false;  // HEAD: the headers of the answer without its body
  std::string location;
  std::string set_cookie;
  std::string allow;  // with 405: the methods the path takes
  std::string log_note;
  // A logout: the consoles of these sessions end with it.
  std::vector<std::string> ended_sessions;
  // A login refused (wrong, or made to wait): logged in summary only.
  bool login_refused = false;
};

// What a WebSocket upgrade gets: refused before it (status 403 or 404), or
// let through (101) for a session's user, or let through only to be closed
// at once with the close code the page reads as "log in again".
struct UpgradeDecision {
  unsigned status = 403;
  std::string log_note;
  std::optional<std::string> user;
  std::string token;
  // The account may only watch: its keys never reach a door.
  bool read_only = false;
};
// The WebSocket close code that tells the page its session has ended.
inline constexpr int kSessionEndedCloseCode = 4001;

// The version in the URLs of the page's files; a new build's files get new
// URLs, so browsers may keep them.
extern const char* const kAssetVersion;

class WebRoutes {
 public:
  WebRoutes(const WebSettings& settings, AccountList accounts);

  // Checks that need only the head: methods, sizes, lengths, codings, Host.
  // An answer here is given at once, before any body is read.
  std::optional<HttpAnswer> check_head(const HttpRequest& request) const;
  // The answer to a whole request (its head checked, its body read).
  HttpAnswer answer(const HttpRequest& request, int64_t now_ms);
  UpgradeDecision upgrade(const HttpRequest& request, int64_t now_ms);

  // The accounts read again: the sessions of accounts whose password
  // changed or that are gone end; their tokens are returned.
  std::vector<std::string> replace_accounts(AccountList accounts);

  // Answers /api/... (the Messages and History views) with `api`.
  void serve_reading(ReadingApi& api) { reading_ = &api; }

 private:
  HttpAnswer reading_answer(const HttpRequest& request, int64_t now_ms);
  HttpAnswer login(const HttpRequest& request, int64_t now_ms);
  HttpAnswer logout(const HttpRequest& request, int64_t now_ms);
  HttpAnswer sessions_answer(const HttpRequest& request, int64_t now_ms);
  // POST /api/password: the session's own account, its current password
  // given again, stored in the accounts file with its role.
  HttpAnswer change_password(const HttpRequest& request, int64_t now_ms);
  std::optional<std::string> session_user(const HttpRequest& request, int64_t now_ms);
  bool origin_allowed(const HttpRequest& request) const;
  bool account_read_only(const std::string& user) const;

  const WebSettings& settings_;
  HostNames hosts_;
  AccountList accounts_;
  Sessions sessions_;
  LoginThrottle throttle_;
  // Wrong current passwords, per account: kept apart from the logins, so
  // somebody with a stolen session cannot lock the sysop out of them.
  LoginThrottle password_throttle_;
  ReadingApi* reading_ = nullptr;
};

}  // namespace yakka
