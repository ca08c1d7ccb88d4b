#include "web/web_server.h"

#include <libwebsockets.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "common/screen/cp437.h"
#include "web/browser_messages.h"
#include "web/http_fields.h"
#include "web/login_page.h"
#include "web/login_throttle.h"
#include "web/messages_api.h"
#include "web/screen_ansi.h"
#include "web/sessions.h"

namespace yakka {

namespace {

constexpr const char* kWebProtocol = "yakka";
constexpr const char* kDoorProtocol = "yakka-door";
constexpr size_t kMaxFormBytes = 4096;
constexpr size_t kMaxPageMessage = 64 * 1024;
// Control messages waiting for one browser; screens are never queued (the
// latest one is drawn when the browser can take it), so a browser that
// stops reading holds only this much.
constexpr size_t kMaxQueuedMessages = 64;
constexpr size_t kMaxProgramOutput = 256 * 1024;
constexpr size_t kOutputFrameBytes = 32 * 1024;
constexpr lws_usec_t kListEveryUs = 1000 * LWS_US_PER_MS;
constexpr lws_usec_t kBlinkEveryUs = 500 * LWS_US_PER_MS;
constexpr lws_usec_t kStopCheckUs = 100 * LWS_US_PER_MS;

// Headers on every answer: scripts only from the page's own files, never
// framed, no referrer to other sites (a form post still names its
// origin), nothing kept in caches.
constexpr const char* kSecurityHeaders =
    "Content-Security-Policy: default-src 'self'; script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; form-action 'self'; base-uri 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Referrer-Policy: same-origin\r\n"
    "Cache-Control: no-store\r\n";

struct Asset {
  const char* path;
  const char* file;
  const char* type;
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
    {"/yakkaweb_reading.js", "yakkaweb_reading.js", "text/javascript; charset=utf-8", true},
    {"/yakkaweb_reading.css", "yakkaweb_reading.css", "text/css; charset=utf-8", false},
};

std::string Header(lws* wsi, lws_token_indexes token) {
  int length = lws_hdr_total_length(wsi, token);
  if (length <= 0 || length > 8192) return {};
  std::string value(static_cast<size_t>(length) + 1, '\0');
  int got = lws_hdr_copy(wsi, value.data(), length + 1, token);
  if (got < 0) return {};
  value.resize(static_cast<size_t>(got));
  return value;
}

std::string PeerAddress(lws* wsi) {
  char name[128] = "";
  lws_get_peer_simple(wsi, name, sizeof name);
  return name;
}

}  // namespace

// One HTTP request while it is answered.
struct HttpExchange {
  std::string method;
  std::string path;
  std::string peer;
  std::string origin;
  std::string host;
  std::string cookie;
  std::string body;
  bool body_too_long = false;
  std::string response;  // the body still to write
};

// One browser on the WebSocket.
struct Browser {
  lws* wsi = nullptr;
  std::string user;
  std::string token;
  std::string peer;
  std::deque<std::string> queue;
  bool list_due = true;
  int node = 0;
  std::unique_ptr<AttachedDoor> door;
  lws* door_wsi = nullptr;
  ScreenPicture shown;
  bool whole_screen_due = false;
  uint64_t shown_generation = 0;
  bool shown_blink_off = false;
  std::string partial;  // a message arriving in fragments
  std::string program_output;  // a handed-over program's bytes, still to send
};

struct Timer {
  // First, so the callback finds the timer; zeroed, as lws expects of a
  // list entry it has never held.
  lws_sorted_usec_list_t sul{};
  WebServer::Impl* server = nullptr;
};

struct WebServer::Impl {
  WebSettings settings;
  AccountList accounts;
  DoorDirectory& doors;
  const Clock& clock;
  const RequestLog& log;
  Sessions sessions;
  LoginThrottle throttle;
  ReadingApi* reading = nullptr;

  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  std::vector<lws_protocols> protocols;
  std::map<lws*, HttpExchange> http;
  std::map<lws*, std::unique_ptr<Browser>> browsers;
  std::map<lws*, Browser*> door_wsis;
  std::string list_message = "n[]";
  bool blink_off = false;
  const volatile std::sig_atomic_t* stop = nullptr;
  Timer list_timer, blink_timer, stop_timer;

  Impl(WebSettings s, AccountList a, DoorDirectory& d, const Clock& c, const RequestLog& l)
      : settings(std::move(s)), accounts(std::move(a)), doors(d), clock(c), log(l) {}

  int64_t now() const { return clock.monotonic_ms(); }

  // --- HTTP ---

  int on_http(lws* wsi, const char* uri) {
    HttpExchange& ex = http[wsi];
    ex = HttpExchange{};
    ex.path = uri != nullptr ? uri : "";
    ex.method = lws_hdr_total_length(wsi, WSI_TOKEN_POST_URI) > 0 ? "POST" : "GET";
    ex.peer = PeerAddress(wsi);
    ex.origin = Header(wsi, WSI_TOKEN_ORIGIN);
    ex.host = Header(wsi, WSI_TOKEN_HOST);
    ex.cookie = Header(wsi, WSI_TOKEN_HTTP_COOKIE);
    if (ex.method == "POST") {
      // Answered once the body is in; without a length there is none to
      // wait for.
      if (lws_hdr_total_length(wsi, WSI_TOKEN_HTTP_CONTENT_LENGTH) <= 0 &&
          lws_hdr_total_length(wsi, WSI_TOKEN_HTTP_TRANSFER_ENCODING) <= 0) {
        return answer_post(wsi, ex);
      }
      return 0;
    }
    return answer_get(wsi, ex);
  }

  std::optional<std::string> session_user(const HttpExchange& ex) {
    std::optional<std::string> token = CookieValue(ex.cookie, Sessions::kCookieName);
    if (!token) return std::nullopt;
    return sessions.user_of(*token, now());
  }

  void log_request(const HttpExchange& ex, unsigned status, std::string_view note) {
    std::string line = "Web " + LogValue(ex.peer, 60) + " " + ex.method + " " + LogValue(ex.path) +
                       " " + std::to_string(status);
    if (!note.empty()) line += " " + std::string(note);
    log.write(line);
  }

  // The Messages and History views' JSON, for a session only.
  int answer_api(lws* wsi, HttpExchange& ex) {
    const std::optional<std::string> user = session_user(ex);
    std::optional<ApiAnswer> answer;
    if (!user) {
      answer = ApiAnswer{401, "{\"error\":\"Log in again.\"}"};
    } else if (reading != nullptr) {
      answer = reading->answer(ex.method, ex.path);
    }
    if (!answer) answer = ApiAnswer{404, "{\"error\":\"Not found\"}"};
    log_request(ex, answer->status, user ? "user " + LogValue(*user) : "no session");
    return respond(wsi, ex, answer->status, std::move(answer->body), "", "");
  }

  int answer_get(lws* wsi, HttpExchange& ex) {
    if (ex.path.starts_with("/api/")) return answer_api(wsi, ex);
    const Asset* asset = nullptr;
    for (const Asset& a : kAssets) {
      if (ex.path == a.path) asset = &a;
    }
    if (ex.path == "/login") {
      log_request(ex, 200, "");
      return respond(wsi, ex, 200, LoginPage(""), "", "");
    }
    if (asset == nullptr) {
      log_request(ex, 404, "");
      return respond(wsi, ex, 404, "Not found\n", "", "");
    }
    std::optional<std::string> user;
    if (asset->needs_session) {
      user = session_user(ex);
      if (!user) {
        log_request(ex, 303, "no session");
        return respond(wsi, ex, 303, "", "/login", "");
      }
    }
    std::string file = settings.assets_dir + "/" + asset->file;
    log_request(ex, 200, user ? "user " + LogValue(*user) : "");
    int n = lws_serve_http_file(wsi, file.c_str(), asset->type, kSecurityHeaders,
                                static_cast<int>(std::strlen(kSecurityHeaders)));
    if (n < 0 || (n > 0 && lws_http_transaction_completed(wsi))) return -1;
    return 0;
  }

  int answer_post(lws* wsi, HttpExchange& ex) {
    if (ex.body_too_long) {
      log_request(ex, 413, "");
      return respond(wsi, ex, 413, "Too long\n", "", "");
    }
    // A form from another site is refused before anything is looked at.
    if (!OriginAllowed(ex.origin, ex.host, settings.extra_origins)) {
      log_request(ex, 403, "foreign origin " + LogValue(ex.origin, 80));
      return respond(wsi, ex, 403, "Forbidden\n", "", "");
    }
    if (ex.path.starts_with("/api/")) return answer_api(wsi, ex);
    if (ex.path == "/logout") {
      if (std::optional<std::string> token = CookieValue(ex.cookie, Sessions::kCookieName)) {
        sessions.close(*token);
        // Consoles opened in that session end with it.
        for (auto& [open_wsi, b] : browsers) {
          if (b->token == *token) lws_set_timeout(open_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
        }
      }
      log_request(ex, 303, "logged out");
      return respond(wsi, ex, 303, "", "/login", ExpiredSessionCookie(settings.secure_cookie));
    }
    if (ex.path != "/login") {
      log_request(ex, 404, "");
      return respond(wsi, ex, 404, "Not found\n", "", "");
    }
    std::map<std::string, std::string> form = ParseForm(ex.body);
    std::string name = form["user"];
    const std::string& password = form["password"];
    std::string address_key = "address " + ex.peer;
    // Only real accounts are counted by name, so made-up names cannot
    // fill the table.
    std::string name_key = accounts.find(name) != nullptr ? "account " + name : "";
    int64_t wait = throttle.wait_ms(address_key, now());
    if (!name_key.empty()) wait = std::max(wait, throttle.wait_ms(name_key, now()));
    if (wait > 0) {
      int64_t seconds = (wait + 999) / 1000;
      log_request(ex, 429, "login of " + LogValue(name, 40) + " refused: waiting");
      return respond(wsi, ex, 429,
                     LoginPage("Too many failed logins. Try again in " + std::to_string(seconds) +
                               (seconds == 1 ? " second." : " seconds.")),
                     "", "");
    }
    if (!ValidAccountName(name) || !accounts.check(name, password)) {
      throttle.failed(address_key, now());
      if (!name_key.empty()) throttle.failed(name_key, now());
      log_request(ex, 401, "login of " + LogValue(name, 40) + " failed");
      return respond(wsi, ex, 401, LoginPage("Wrong name or password."), "", "");
    }
    throttle.succeeded(address_key);
    throttle.succeeded(name_key);
    std::string token = sessions.open(name, now());
    log_request(ex, 303, "login of " + LogValue(name, 40));
    return respond(wsi, ex, 303, "", "/", SessionCookie(token, settings.secure_cookie));
  }

  // Writes the headers now and the body when the socket can take it.
  int respond(lws* wsi, HttpExchange& ex, unsigned status, std::string body,
              const std::string& location, const std::string& cookie) {
    unsigned char buf[LWS_PRE + 4096];
    unsigned char* start = buf + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = buf + sizeof buf - 1;
    const char* type = body.starts_with("<!DOCTYPE") ? "text/html; charset=utf-8"
                                                     : "text/plain; charset=utf-8";
    if (lws_add_http_common_headers(wsi, status, type, body.size(), &p, end)) return 1;
    if (!location.empty() &&
        lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_LOCATION,
                                     reinterpret_cast<const unsigned char*>(location.data()),
                                     static_cast<int>(location.size()), &p, end)) {
      return 1;
    }
    if (!cookie.empty() &&
        lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_SET_COOKIE,
                                     reinterpret_cast<const unsigned char*>(cookie.data()),
                                     static_cast<int>(cookie.size()), &p, end)) {
      return 1;
    }
    size_t extra = std::strlen(kSecurityHeaders);
    if (static_cast<size_t>(end - p) < extra + 2) return 1;
    std::memcpy(p, kSecurityHeaders, extra);
    p += extra;
    if (lws_finalize_write_http_header(wsi, start, &p, end)) return 1;
    ex.response = std::move(body);
    if (ex.response.empty()) return lws_http_transaction_completed(wsi) ? -1 : 0;
    lws_callback_on_writable(wsi);
    return 0;
  }

  int on_http_writeable(lws* wsi) {
    auto it = http.find(wsi);
    if (it == http.end() || it->second.response.empty()) return 0;
    std::string& body = it->second.response;
    std::vector<unsigned char> buf(LWS_PRE + body.size());
    std::memcpy(buf.data() + LWS_PRE, body.data(), body.size());
    int n = lws_write(wsi, buf.data() + LWS_PRE, body.size(), LWS_WRITE_HTTP_FINAL);
    body.clear();
    if (n < 0) return -1;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }

  // --- WebSocket ---

  // The upgrade is refused for another site's page and without a session.
  int filter_websocket(lws* wsi) {
    HttpExchange ex;
    ex.method = "WebSocket";
    ex.path = Header(wsi, WSI_TOKEN_GET_URI);
    ex.peer = PeerAddress(wsi);
    ex.origin = Header(wsi, WSI_TOKEN_ORIGIN);
    ex.host = Header(wsi, WSI_TOKEN_HOST);
    ex.cookie = Header(wsi, WSI_TOKEN_HTTP_COOKIE);
    if (ex.path != "/ws") {
      log_request(ex, 404, "");
      return 1;
    }
    if (!OriginAllowed(ex.origin, ex.host, settings.extra_origins)) {
      log_request(ex, 403, "foreign origin " + LogValue(ex.origin, 80));
      return 1;
    }
    std::optional<std::string> token = CookieValue(ex.cookie, Sessions::kCookieName);
    std::optional<std::string> user = token ? sessions.user_of(*token, now()) : std::nullopt;
    if (!user) {
      log_request(ex, 403, "no session");
      return 1;
    }
    log_request(ex, 101, "user " + LogValue(*user));
    auto browser = std::make_unique<Browser>();
    browser->wsi = wsi;
    browser->user = *user;
    browser->token = *token;
    browser->peer = ex.peer;
    browsers[wsi] = std::move(browser);
    return 0;
  }

  Browser* browser_of(lws* wsi) {
    auto it = browsers.find(wsi);
    return it == browsers.end() ? nullptr : it->second.get();
  }

  void queue(Browser& b, std::string message) {
    if (b.queue.size() >= kMaxQueuedMessages) {
      // A browser this far behind on control messages is gone in all but
      // name: it is dropped rather than buffered for.
      lws_set_timeout(b.wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
      return;
    }
    b.queue.push_back(std::move(message));
    lws_callback_on_writable(b.wsi);
  }

  void log_browser(const Browser& b, const std::string& text) {
    log.write("Web " + LogValue(b.peer, 60) + " user " + LogValue(b.user) + " " + text);
  }

  void on_page_message(Browser& b, std::string_view message) {
    std::optional<PageCommand> command = ParsePageCommand(message);
    if (!command) return;  // nothing the page sends; ignored
    switch (command->kind) {
      case PageCommand::kAttach:
        attach(b, command->node);
        break;
      case PageCommand::kKeys:
        if (b.door && !b.door->send_keys(command->keys)) {
          detach(b, b.door->ended_reason());
        }
        break;
      case PageCommand::kDetach:
        if (b.door) {
          log_browser(b, "detached from node " + std::to_string(b.node));
          detach(b, "Detached");
        }
        break;
    }
  }

  void attach(Browser& b, int node) {
    if (b.door) detach(b, "Detached");
    std::string error;
    std::unique_ptr<AttachedDoor> door = doors.attach(node, &error);
    if (!door) {
      log_browser(b, "cannot attach to node " + std::to_string(node) + ": " + LogValue(error));
      queue(b, "d" + Cp437ToUtf8(error));
      return;
    }
    int fd = ::dup(door->fd());
    lws_sock_file_fd_type desc;
    desc.filefd = fd;
    lws* door_wsi = fd < 0 ? nullptr
                           : lws_adopt_descriptor_vhost(vhost, LWS_ADOPT_RAW_FILE_DESC, desc,
                                                        kDoorProtocol, nullptr);
    if (door_wsi == nullptr) {
      log_browser(b, "cannot watch node " + std::to_string(node));
      queue(b, "dCannot watch that node");
      return;
    }
    log_browser(b, "attached to node " + std::to_string(node));
    b.door = std::move(door);
    b.door_wsi = door_wsi;
    b.node = node;
    door_wsis[door_wsi] = &b;
    b.whole_screen_due = true;
    queue(b, "a" + std::to_string(node));
  }

  void detach(Browser& b, const std::string& reason) {
    b.program_output.clear();
    if (b.door_wsi != nullptr) {
      door_wsis.erase(b.door_wsi);
      lws_set_timeout(b.door_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
      b.door_wsi = nullptr;
    }
    if (!b.door) return;
    b.door.reset();
    b.node = 0;
    queue(b, "d" + Cp437ToUtf8(reason));
  }

  bool send_frame(lws* wsi, const std::string& message, lws_write_protocol kind) {
    std::vector<unsigned char> buf(LWS_PRE + message.size());
    std::memcpy(buf.data() + LWS_PRE, message.data(), message.size());
    return lws_write(wsi, buf.data() + LWS_PRE, message.size(), kind) >= 0;
  }
  bool send_text(lws* wsi, const std::string& message) {
    return send_frame(wsi, message, LWS_WRITE_TEXT);
  }

  // Sends one message a call: control messages in order, then the list,
  // then a handed-over program's output, then the screen as it is now.
  int on_ws_writeable(Browser& b) {
    std::string message;
    if (b.queue.empty() && !b.list_due && !b.program_output.empty()) {
      // Raw program bytes may cut a UTF-8 sequence: a binary frame, which
      // the page's terminal joins up itself.
      size_t n = std::min(b.program_output.size(), kOutputFrameBytes);
      std::string part = b.program_output.substr(0, n);
      b.program_output.erase(0, n);
      if (!send_frame(b.wsi, part, LWS_WRITE_BINARY)) return -1;
      lws_callback_on_writable(b.wsi);
      return 0;
    }
    if (!b.queue.empty()) {
      message = std::move(b.queue.front());
      b.queue.pop_front();
    } else if (b.list_due) {
      message = list_message;
      b.list_due = false;
    } else if (b.door) {
      message = screen_message(b);
    }
    if (message.empty()) return 0;
    if (!send_text(b.wsi, message)) return -1;
    if (!b.queue.empty() || b.list_due || !b.program_output.empty() || screen_due(b)) {
      lws_callback_on_writable(b.wsi);
    }
    return 0;
  }

  bool screen_due(const Browser& b) const {
    if (!b.door) return false;
    if (b.whole_screen_due || b.door->screen_generation() != b.shown_generation) return true;
    return b.shown_blink_off != blink_off && HasBlinkingCells(b.shown.cells);
  }

  std::string screen_message(Browser& b) {
    ScreenPicture now_shown{b.door->screen(), blink_off};
    std::string out;
    if (b.whole_screen_due) {
      out = DrawWholeScreen(now_shown);
    } else {
      out = DrawChanges(b.shown, now_shown);
    }
    b.whole_screen_due = false;
    b.shown = now_shown;
    b.shown_generation = b.door->screen_generation();
    b.shown_blink_off = blink_off;
    return out.empty() ? std::string() : "s" + out;
  }

  int on_door_readable(lws* door_wsi) {
    auto it = door_wsis.find(door_wsi);
    if (it == door_wsis.end()) return -1;
    Browser& b = *it->second;
    if (!b.door->read_ready()) {
      log_browser(b, "node " + std::to_string(b.node) + " ended: " + LogValue(b.door->ended_reason()));
      std::string reason = b.door->ended_reason();
      detach(b, reason);
      return 0;
    }
    if (b.door->take_bell()) queue(b, "b");
    std::string output = b.door->take_output();
    if (!output.empty() && b.program_output.size() < kMaxProgramOutput) b.program_output += output;
    if (b.door->take_redraw()) b.whole_screen_due = true;
    if (!b.program_output.empty()) lws_callback_on_writable(b.wsi);
    if (screen_due(b)) lws_callback_on_writable(b.wsi);
    return 0;
  }

  void on_ws_closed(lws* wsi) {
    auto it = browsers.find(wsi);
    if (it == browsers.end()) return;
    Browser& b = *it->second;
    if (b.door_wsi != nullptr) {
      door_wsis.erase(b.door_wsi);
      lws_set_timeout(b.door_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    }
    log_browser(b, "closed the console page");
    browsers.erase(it);
  }

  // --- Timers ---

  void refresh_list() {
    std::string message = DoorListMessage(doors.list());
    if (message != list_message) {
      list_message = std::move(message);
      for (auto& [wsi, b] : browsers) {
        b->list_due = true;
        lws_callback_on_writable(wsi);
      }
    }
  }

  void toggle_blink() {
    blink_off = !blink_off;
    for (auto& [wsi, b] : browsers) {
      if (screen_due(*b)) lws_callback_on_writable(wsi);
    }
  }

  void schedule(Timer& timer, sul_cb_t callback, lws_usec_t us) {
    timer.server = this;
    lws_sul_schedule(context, 0, &timer.sul, callback, us);
  }

  static Impl* of(lws_sorted_usec_list_t* sul) { return reinterpret_cast<Timer*>(sul)->server; }
  static void on_list_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->refresh_list();
    self->schedule(self->list_timer, on_list_timer, kListEveryUs);
  }
  static void on_blink_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->toggle_blink();
    self->schedule(self->blink_timer, on_blink_timer, kBlinkEveryUs);
  }
  static void on_stop_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    if (*self->stop == 0) self->schedule(self->stop_timer, on_stop_timer, kStopCheckUs);
  }

  static int WebCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  static int DoorCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
};

int WebServer::Impl::WebCallback(lws* wsi, lws_callback_reasons reason, void*, void* in,
                                 size_t len) {
  auto* self = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
  if (self == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  switch (reason) {
    case LWS_CALLBACK_HTTP:
      return self->on_http(wsi, static_cast<const char*>(in));
    case LWS_CALLBACK_HTTP_BODY: {
      HttpExchange& ex = self->http[wsi];
      if (ex.body.size() + len > kMaxFormBytes) {
        ex.body_too_long = true;
      } else {
        ex.body.append(static_cast<const char*>(in), len);
      }
      return 0;
    }
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
      return self->answer_post(wsi, self->http[wsi]);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return self->on_http_writeable(wsi);
    case LWS_CALLBACK_HTTP_FILE_COMPLETION:
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    case LWS_CALLBACK_CLOSED_HTTP:
      self->http.erase(wsi);
      return 0;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
      return self->filter_websocket(wsi);
    case LWS_CALLBACK_ESTABLISHED:
      self->http.erase(wsi);
      if (Browser* b = self->browser_of(wsi)) lws_callback_on_writable(b->wsi);
      return 0;
    case LWS_CALLBACK_RECEIVE: {
      Browser* b = self->browser_of(wsi);
      if (b == nullptr) return -1;
      if (b->partial.size() + len > kMaxPageMessage) return -1;
      b->partial.append(static_cast<const char*>(in), len);
      if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
        std::string message = std::move(b->partial);
        b->partial.clear();
        self->on_page_message(*b, message);
      }
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      Browser* b = self->browser_of(wsi);
      return b == nullptr ? -1 : self->on_ws_writeable(*b);
    }
    case LWS_CALLBACK_CLOSED:
      self->on_ws_closed(wsi);
      return 0;
    case LWS_CALLBACK_WSI_DESTROY:
      // Also the end of an upgrade that failed after it was let through.
      self->on_ws_closed(wsi);
      self->http.erase(wsi);
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  }
}

int WebServer::Impl::DoorCallback(lws* wsi, lws_callback_reasons reason, void*, void* in,
                                  size_t len) {
  auto* self = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
  switch (reason) {
    case LWS_CALLBACK_RAW_RX_FILE:
      return self == nullptr ? -1 : self->on_door_readable(wsi);
    case LWS_CALLBACK_RAW_CLOSE_FILE:
      if (self != nullptr) {
        auto it = self->door_wsis.find(wsi);
        if (it != self->door_wsis.end()) {
          Browser& b = *it->second;
          b.door_wsi = nullptr;
          self->door_wsis.erase(it);
          // The door's last frames (its farewell) may still be unread when
          // the loop sees the hang-up first.
          std::string why;
          if (b.door && !b.door->read_ready()) why = b.door->ended_reason();
          self->detach(b, why.empty() ? "The door has ended" : why);
        }
      }
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  }
}

WebServer::WebServer(WebSettings settings, AccountList accounts, DoorDirectory& doors,
                     const Clock& clock, const RequestLog& log)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(accounts), doors, clock, log)) {}

WebServer::~WebServer() {
  if (impl_->context != nullptr) lws_context_destroy(impl_->context);
}

void WebServer::serve_reading(ReadingApi& api) { impl_->reading = &api; }

bool WebServer::start(std::string* error) {
  Impl& s = *impl_;
  lws_set_log_level(LLL_ERR, nullptr);
  s.protocols = {
      {kWebProtocol, Impl::WebCallback, 0, 4096, 0, nullptr, 0},
      {kDoorProtocol, Impl::DoorCallback, 0, 0, 0, nullptr, 0},
      {nullptr, nullptr, 0, 0, 0, nullptr, 0},
  };
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = s.settings.port;
  info.iface = s.settings.listen_address.c_str();
  info.protocols = s.protocols.data();
  info.user = &s;
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
  if (s.settings.listen_address.find(':') == std::string::npos) {
    info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
  }
  info.timeout_secs = 30;
  if (!s.settings.tls_certificate.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = s.settings.tls_certificate.c_str();
    info.ssl_private_key_filepath = s.settings.tls_key.c_str();
    // HTTP/1.1 only: the console's WebSocket is an HTTP/1.1 upgrade.
    info.alpn = "http/1.1";
  }
  s.context = lws_create_context(&info);
  if (s.context == nullptr) {
    *error = "Cannot listen on " + s.settings.listen_address + " port " +
             std::to_string(s.settings.port);
    return false;
  }
  s.vhost = lws_get_vhost_by_name(s.context, "default");
  if (s.vhost == nullptr || lws_get_vhost_listen_port(s.vhost) <= 0) {
    *error = "Cannot listen on " + s.settings.listen_address + " port " +
             std::to_string(s.settings.port);
    return false;
  }
  return true;
}

int WebServer::port() const {
  return impl_->vhost != nullptr ? lws_get_vhost_listen_port(impl_->vhost) : 0;
}

void WebServer::run(const volatile std::sig_atomic_t& stop) {
  Impl& s = *impl_;
  s.stop = &stop;
  s.refresh_list();
  s.schedule(s.list_timer, Impl::on_list_timer, kListEveryUs);
  s.schedule(s.blink_timer, Impl::on_blink_timer, kBlinkEveryUs);
  s.schedule(s.stop_timer, Impl::on_stop_timer, kStopCheckUs);
  while (stop == 0) {
    if (lws_service(s.context, 0) < 0) break;
  }
}

}  // namespace yakka
