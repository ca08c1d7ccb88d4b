/*
 * Turns a request record into an answer record. A request passes the head checks, then goes by
 * path and method to the page's files, the login form, the logout or the JSON answers under /api/.
 * WebSocket upgrades take their own way through upgrade, which makes the Host and Origin checks
 * itself. The handlers share one session store, one account list and the login throttle, and the
 * caller passes in the time. Replacing the accounts also ends sessions and trims the throttle, so
 * these three stay in step.
 */
#include "web/http_routes.h"

#include <algorithm>
#include <map>

#include "web/browser_messages.h"
#include "web/login_page.h"
#include "web/messages_api.h"
#include "web/request_log.h"

namespace yakka {

const char* const kAssetVersion = YAKKAWEB_ASSET_VERSION;

namespace {

struct Asset {
  const char* path;
  const char* file;
  const char* type;
  // Without a session a file marked true is answered with a redirect to /login; one marked false
  // is served to anybody.
  bool needs_session;
};

// Everything the server hands out; any other path is 404, so no request
// can name a file of its own choosing.
constexpr Asset kAssets[] = {
    {"/", "index.html", "text/html; charset=utf-8", true},
    {"/yakkaweb.js", "yakkaweb.js", "text/javascript; charset=utf-8", true},
    {"/yakkaweb.css", "yakkaweb.css", "text/css; charset=utf-8", false},
    {"/xterm.js", "xterm.js", "text/javascript; charset=utf-8", true},
    {"/xterm.css", "xterm.css", "text/css; charset=utf-8", true},
    {"/favicon.ico", "favicon.ico", "image/x-icon", false},
    {"/yakkaweb_reading.js", "yakkaweb_reading.js", "text/javascript; charset=utf-8", true},
    {"/yakkaweb_reading.css", "yakkaweb_reading.css", "text/css; charset=utf-8", false},
    {"/yakkaweb_account.js", "yakkaweb_account.js", "text/javascript; charset=utf-8", true},
};

// Matches the whole path exactly. The pointer leads into the constant table, so it stays valid;
// nullptr means no such file.
const Asset* FindAsset(const std::string& path) {
  for (const Asset& a : kAssets) {
    if (path == a.path) return &a;
  }
  return nullptr;
}

// The methods a path takes; empty for a path the server does not have.
std::string AllowedMethods(const std::string& path) {
  if (path == "/login") return "GET, HEAD, POST";
  if (path == "/logout") return "POST";
  if (path == "/api/password") return "POST";
  if (FindAsset(path) != nullptr) return "GET, HEAD";
  // The reading views' answers; each says itself which method it takes.
  if (path == "/api/messages" || path == "/api/history" || path == "/api/sessions" || path == "/api/messages.mbox")
    return "GET, HEAD";
  // "/api/messages" and "/api/messages.mbox" lack the trailing slash and were settled above. What
  // follows the slash is not judged here: reading_answer still turns it into a 404 when nothing
  // answers it.
  if (path.starts_with("/api/messages/")) return "GET, HEAD, POST";
  return "";
}

HttpAnswer Plain(unsigned status, std::string body, std::string note = "") {
  HttpAnswer a;
  a.status = status;
  a.body = std::move(body);
  a.log_note = std::move(note);
  return a;
}

HttpAnswer Redirect(std::string location, std::string note, std::string cookie = "") {
  HttpAnswer a;
  // 303 makes the browser fetch the new location with GET, so a login or logout form is not posted
  // again there.
  a.status = 303;
  a.location = std::move(location);
  a.log_note = std::move(note);
  a.set_cookie = std::move(cookie);
  return a;
}

// A Content-Length header's value: one decimal number, or the same one
// repeated. Nullopt for anything else (two lengths are a request smuggled
// past whoever reads the other one).
std::optional<uint64_t> ContentLength(std::string_view text) {
  // Holds the number of the parts read so far: "10, 10" gives 10 on the first round and finds the
  // same on the second, while "10, 11" ends in nullopt.
  std::optional<uint64_t> length;
  while (true) {
    size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    // Twelve digits stay far below the limit of uint64_t, so the sum below cannot overflow. An
    // empty part is refused too: "5," leaves nothing after its comma.
    if (part.empty() || part.size() > 12) return std::nullopt;
    uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (length && *length != value) return std::nullopt;
    length = value;
    if (comma == std::string_view::npos) return length;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

// settings is kept by reference and must outlive this object. The Host names are copied here, so a
// later change to them in settings would not reach the Host check.
WebRoutes::WebRoutes(const WebSettings& settings, AccountList accounts)
    : settings_(settings), accounts_(std::move(accounts)) {
  hosts_.listen_address = settings.listen_address;
  hosts_.names = settings.host_names;
}

// Nullopt means the request may go on. The order decides which refusal wins: the sizes come first,
// and an unknown path is reported last.
std::optional<HttpAnswer> WebRoutes::check_head(const HttpRequest& request) const {
  if (request.path.size() > kMaxPathBytes) return Plain(414, "URI too long\n");
  if (request.header_bytes > kMaxHeaderBytes) return Plain(431, "Headers too large\n");
  const bool known_method =
      request.method == "GET" || request.method == "HEAD" || request.method == "POST";
  const std::string allowed = AllowedMethods(request.path);
  // The substring search is enough because known_method has already narrowed the method to three
  // words, none of which is part of another. A GET for an unknown path passes here and becomes the
  // 404 below; a PUT gets 405 whatever its path.
  if (!known_method || (!allowed.empty() && allowed.find(request.method) == std::string::npos)) {
    HttpAnswer a = Plain(405, "Method not allowed\n");
    a.allow = allowed.empty() ? "GET, HEAD, POST" : allowed;
    return a;
  }
  if (!HostAllowed(request.host, hosts_)) {
    return Plain(403, "Forbidden\n", "foreign host " + LogValue(request.host, 80));
  }
  // Bodies come with a plain length only: a coding would have to be read
  // the same way by every proxy in front.
  if (!request.transfer_encoding.empty()) {
    return Plain(400, "Bad request\n", "transfer coding " + LogValue(request.transfer_encoding, 40));
  }
  // An absent length passes, which is why answer measures the body again.
  if (!request.content_length.empty()) {
    std::optional<uint64_t> length = ContentLength(request.content_length);
    if (!length) return Plain(400, "Bad request\n", "bad length " + LogValue(request.content_length, 40));
    // "Content-Length: 0" on a GET is harmless and let through; a length above 0 needs POST.
    if (*length > 0 && request.method != "POST") return Plain(400, "Bad request\n", "body not allowed");
    // Refused by the announced length, before the body is read: 4096 passes, 4097 does not.
    if (*length > kMaxFormBytes) return Plain(413, "Too long\n");
  }
  // Comes after the Host check, so a foreign Host gets 403 whether or not the path exists.
  if (allowed.empty()) return Plain(404, "Not found\n");
  return std::nullopt;
}

bool WebRoutes::origin_allowed(const HttpRequest& request) const {
  return OriginAllowed(request.origin, PageScheme(settings_), request.host, settings_.extra_origins);
}

// Nullopt both when the cookie is missing and when its token belongs to no session.
std::optional<std::string> WebRoutes::session_user(const HttpRequest& request, int64_t now_ms) {
  std::optional<std::string> token = CookieValue(request.cookie, Sessions::kCookieName);
  if (!token) return std::nullopt;
  return sessions_.user_of(*token, now_ms);
}

HttpAnswer WebRoutes::answer(const HttpRequest& request, int64_t now_ms) {
  // Runs the head checks again, so the branches below may rely on them even if the caller did not
  // call check_head first.
  if (std::optional<HttpAnswer> refused = check_head(request)) return *refused;
  if (request.body.size() > kMaxFormBytes) return Plain(413, "Too long\n");
  HttpAnswer a;
  if (request.path.starts_with("/api/")) {
    // Reads under /api/ pass without an Origin check; a POST, which may change something, needs
    // one.
    if (request.method == "POST" && !origin_allowed(request)) {
      return Plain(403, "Forbidden\n", "foreign origin " + LogValue(request.origin, 80));
    }
    // /api/password arrives here with POST alone, since AllowedMethods gives that path no other
    // method.
    a = request.path == "/api/sessions"   ? sessions_answer(request, now_ms)
        : request.path == "/api/password" ? change_password(request, now_ms)
                                          : reading_answer(request, now_ms);
  } else if (request.method == "POST") {
    // A form from another site is refused before anything is looked at.
    if (!origin_allowed(request)) {
      return Plain(403, "Forbidden\n", "foreign origin " + LogValue(request.origin, 80));
    }
    // Outside /api/, AllowedMethods grants POST to /logout and /login and nothing else, so
    // whatever is not a logout is a login.
    a = request.path == "/logout" ? logout(request, now_ms) : login(request, now_ms);
  } else if (request.path == "/login") {
    a = Plain(200, LoginPage(request.query == "ended" ? "Your session has ended. Log in again." : ""));
  } else {
    // The pointer cannot be null: check_head has refused unknown paths, and the paths that take
    // GET without being files were handled above. A new GET path in AllowedMethods needs a branch
    // of its own before this line.
    const Asset& asset = *FindAsset(request.path);
    std::optional<std::string> user;
    if (asset.needs_session) {
      user = session_user(request, now_ms);
      if (!user) return Redirect("/login", "no session");
    }
    a.asset_file = asset.file;
    a.content_type = asset.type;
    // The whole query must be "v=" and this build's version. A URL without it, or with an older
    // version, is not marked for keeping, so a browser does not hold new content under an old
    // name.
    a.cacheable = request.query == std::string("v=") + kAssetVersion;
    if (user) a.log_note = "user " + LogValue(*user);
  }
  a.head_only = request.method == "HEAD";
  return a;
}

HttpAnswer WebRoutes::reading_answer(const HttpRequest& request, int64_t now_ms) {
  HttpAnswer a;
  a.content_type = "application/json; charset=utf-8";
  const std::optional<std::string> user = session_user(request, now_ms);
  std::optional<ApiAnswer> api;
  if (!user) {
    // A 401 in JSON instead of the redirect used for pages, as a script would follow a redirect
    // and get the login page's HTML.
    api = ApiAnswer{401, "{\"error\":\"Log in again.\"}"};
    a.log_note = "no session";
  } else {
    a.log_note = "user " + LogValue(*user);
    const bool reads_only = request.method == "GET" || request.method == "HEAD";
    // Stops writes before they reach the ReadingApi. The account is looked up at each request, so
    // a role changed through replace_accounts counts for sessions already open.
    if (!reads_only && account_read_only(*user)) {
      api = ApiAnswer{403, "{\"error\":\"This account may only read.\"}"};
      a.log_note += " read-only";
    } else if (reading_ != nullptr) {
      // HEAD is handed on as GET so that status and type come out the same; answer then sets
      // head_only.
      api = reading_->answer(request.method == "HEAD" ? "GET" : request.method, request.path, request.query);
    }
  }
  // Still empty when, for one, no ReadingApi was given to serve_reading.
  if (!api) api = ApiAnswer{404, "{\"error\":\"Not found\"}"};
  a.status = api->status;
  a.body = std::move(api->body);
  if (!api->content_type.empty()) a.content_type = api->content_type;
  return a;
}

// The page's own logout: this session, or with "everywhere" every
// session of its user.
HttpAnswer WebRoutes::logout(const HttpRequest& request, int64_t now_ms) {
  // The expired cookie goes out even if the request brought none, so the browser ends up without
  // one in any case.
  HttpAnswer a = Redirect("/login", "logged out", ExpiredSessionCookie(settings_.secure_cookie));
  std::optional<std::string> token = CookieValue(request.cookie, Sessions::kCookieName);
  if (!token) return a;
  std::map<std::string, std::string> form = ParseForm(request.body);
  if (form["everywhere"] == "1") {
    // If the token no longer belongs to a user there is nobody to close everywhere, and the code
    // falls through to closing this one token.
    if (std::optional<std::string> user = sessions_.user_of(*token, now_ms); user) {
      a.ended_sessions = sessions_.close_user(*user);
      a.log_note = "logged out everywhere: " + std::to_string(a.ended_sessions.size()) + " sessions";
      return a;
    }
  }
  sessions_.close(*token);
  // Reported without asking whether the session still existed, so the caller must cope with a
  // token it has no console for.
  a.ended_sessions.push_back(*token);
  return a;
}

// The sessions of the user asking, for the page to list: when and from
// where each was opened, and which is the page's own.
HttpAnswer WebRoutes::sessions_answer(const HttpRequest& request, int64_t now_ms) {
  HttpAnswer a;
  a.content_type = "application/json; charset=utf-8";
  std::optional<std::string> token = CookieValue(request.cookie, Sessions::kCookieName);
  // Looks the cookie up itself instead of calling session_user, because the token is needed below
  // to mark the current session. A user found here implies that token is set.
  std::optional<std::string> user = token ? sessions_.user_of(*token, now_ms) : std::nullopt;
  if (!user) {
    a.status = 401;
    a.body = "{\"error\":\"Log in again.\"}";
    a.log_note = "no session";
    return a;
  }
  a.log_note = "user " + LogValue(*user);
  a.body = "[";
  bool first = true;
  for (const Sessions::Listed& s : sessions_.list(*user, *token, now_ms)) {
    if (!first) a.body += ",";
    first = false;
    // The texts go through JsonUtf8String for quoting; the numbers and the boolean need none.
    // Times are cut to whole seconds: 1999 ms is shown as 1.
    a.body += "{\"id\":" + JsonUtf8String(s.id) + ",\"address\":" + JsonUtf8String(s.address) +
              ",\"age_s\":" + std::to_string(s.age_ms / 1000) + ",\"idle_s\":" + std::to_string(s.idle_ms / 1000) +
              ",\"current\":" + (s.current ? "true" : "false") + "}";
  }
  a.body += "]";
  return a;
}

HttpAnswer WebRoutes::login(const HttpRequest& request, int64_t now_ms) {
  std::map<std::string, std::string> form = ParseForm(request.body);
  // References into form: adding "password" to a std::map does not move "user", but form must live
  // as long as both are used.
  const std::string& name = form["user"];
  const std::string& password = form["password"];
  // Only real accounts have a record of their own, so made-up names
  // cannot fill the table; they count against the address all the same.
  const std::string account = ValidAccountName(name) && accounts_.find(name) != nullptr ? name : "";
  // Asked before the password is checked, so a try that comes too early costs no hash and is not
  // counted as another failure.
  if (int64_t wait = throttle_.wait_ms(account, request.peer, now_ms); wait > 0) {
    // Rounds up, so the page does not promise a time that is too short: 1 ms gives 1 second, 1001
    // ms gives 2.
    int64_t seconds = (wait + 999) / 1000;
    HttpAnswer a = Plain(429,
                         LoginPage("Too many failed logins. Try again in " + std::to_string(seconds) +
                                   (seconds == 1 ? " second." : " seconds.")),
                         "login of " + LogValue(name, 40) + " refused: waiting");
    a.login_refused = true;
    return a;
  }
  // A valid but unknown name costs the same hash as a known one, so
  // timing tells nobody which names exist.
  if (!ValidAccountName(name) || !accounts_.check(name, password)) {
    throttle_.failed(account, request.peer, now_ms);
    // The same words for an unknown name and a wrong password, so the page does not tell which it
    // was.
    HttpAnswer a = Plain(401, LoginPage("Wrong name or password."), "login of " + LogValue(name, 40) + " failed");
    a.login_refused = true;
    return a;
  }
  throttle_.succeeded(account, request.peer);
  std::string token = sessions_.open(name, request.peer, now_ms);
  return Redirect("/", "login of " + LogValue(name, 40), SessionCookie(token, settings_.secure_cookie));
}

UpgradeDecision WebRoutes::upgrade(const HttpRequest& request, int64_t now_ms) {
  UpgradeDecision d;
  if (request.path != "/ws") {
    // The decision starts out as 403, so the refusals below set just their note; this one has to
    // replace the status.
    d.status = 404;
    return d;
  }
  if (!HostAllowed(request.host, hosts_)) {
    d.log_note = "foreign host " + LogValue(request.host, 80);
    return d;
  }
  if (!origin_allowed(request)) {
    d.log_note = "foreign origin " + LogValue(request.origin, 80);
    return d;
  }
  // Set before the session is looked up: without a session the socket still opens, with user left
  // empty. Scripts can read a WebSocket's close code but not the HTTP status of a refused upgrade.
  d.status = 101;
  std::optional<std::string> token = CookieValue(request.cookie, Sessions::kCookieName);
  d.user = token ? sessions_.user_of(*token, now_ms) : std::nullopt;
  if (!d.user) {
    d.log_note = "no session: closed";
    return d;
  }
  d.token = *token;
  // The role as it is now; the decision does not follow later changes to the account.
  d.read_only = account_read_only(*d.user);
  d.log_note = "user " + LogValue(*d.user) + (d.read_only ? " read-only" : "");
  return d;
}

// An account gone meanwhile has no rights left to type with.
bool WebRoutes::account_read_only(const std::string& user) const {
  const Account* account = accounts_.find(user);
  return account == nullptr || account->read_only;
}

std::vector<std::string> WebRoutes::replace_accounts(AccountList accounts) {
  std::vector<std::string> ended;
  // Compares the old list with the new one, so it has to run before accounts_ is overwritten.
  for (const std::string& name : AccountsEnded(accounts_, accounts)) {
    for (std::string& token : sessions_.close_user(name)) ended.push_back(std::move(token));
  }
  accounts_ = std::move(accounts);
  std::vector<std::string> names;
  // Read from accounts_, since the parameter has been moved from.
  for (const Account& a : accounts_.all()) names.push_back(a.name);
  throttle_.keep_accounts(names);
  return ended;
}

}  // namespace yakka
