// The page's password change: the accounts file stays the one store. The
// server reads the file again as it changes, which ends every session of
// the account, this one too: the page then logs in with the new password.
#include <map>
#include <string>

#include "web/http_fields.h"
#include "web/http_routes.h"
#include "web/request_log.h"

namespace yakka {

namespace {

HttpAnswer Json(unsigned status, const std::string& body, std::string note) {
  HttpAnswer a;
  a.status = status;
  a.content_type = "application/json; charset=utf-8";
  a.body = body;
  a.log_note = std::move(note);
  return a;
}

HttpAnswer Refused(unsigned status, const std::string& why, std::string note) {
  std::string body = "{\"error\":\"" + why + "\"}";
  return Json(status, body, std::move(note));
}

}  // namespace

HttpAnswer WebRoutes::change_password(const HttpRequest& request, int64_t now_ms) {
  const std::optional<std::string> user = session_user(request, now_ms);
  if (!user) return Refused(401, "Log in again.", "no session");
  const std::string note = "user " + LogValue(*user) + " password change";
  // Its own throttle, apart from the logins': the account's record and the
  // session's address, so a wrong current password slows only this.
  if (const int64_t wait = password_throttle_.wait_ms(*user, request.peer, now_ms); wait > 0) {
    const int64_t seconds = (wait + 999) / 1000;
    return Refused(429, "Too many wrong passwords. Try again in " + std::to_string(seconds) + " seconds.",
                   note + " refused: waiting");
  }
  std::map<std::string, std::string> form = ParseForm(request.body);
  const std::string& current = form["current"];
  const std::string& password = form["password"];
  const Account* account = accounts_.find(*user);
  if (account == nullptr || !accounts_.check(*user, current)) {
    password_throttle_.failed(*user, request.peer, now_ms);
    return Refused(403, "The current password is wrong.", note + " failed");
  }
  password_throttle_.succeeded(*user, request.peer);
  if (password.size() < kShortestPassword) {
    return Refused(400, "A password needs at least " + std::to_string(kShortestPassword) + " characters.",
                   note + " too short");
  }
  const std::string hash = HashPassword(password);
  std::string error;
  if (hash.empty() || !StoreAccount(settings_.accounts_path, {*user, hash, account->read_only}, &error)) {
    // Why, which names files, is for the log.
    return Refused(500, "The password could not be stored.", note + " not stored: " + LogValue(error));
  }
  return Json(200, "{\"ok\":true}", note);
}

}  // namespace yakka
