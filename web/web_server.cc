#include "web/web_server.h"

#include <libwebsockets.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "common/screen/cp437.h"
#include "web/browser_messages.h"
#include "web/connection_limits.h"
#include "web/http_fields.h"
#include "web/http_routes.h"
#include "web/message_assembler.h"
#include "web/poll_log.h"
#include "web/raw_http.h"
#include "web/read_budget.h"
#include "web/refusal_log.h"
#include "web/screen_ansi.h"
#include "web/screen_scroll.h"

namespace yakka {

namespace {

constexpr const char* kWebProtocol = "yakka";
constexpr const char* kDoorProtocol = "yakka-door";
// Connections the library gives up on as HTTP (a method it does not know)
// come here as raw bytes, to be answered all the same.
constexpr const char* kUnparsedProtocol = "yakka-unparsed";
// Control messages waiting for one browser; screens are never queued (the
// latest one is drawn when the browser can take it), so a browser that
// stops reading holds only this much.
constexpr size_t kMaxQueuedMessages = 64;
constexpr size_t kMaxProgramOutput = 256 * 1024;
constexpr size_t kOutputFrameBytes = 32 * 1024;
constexpr lws_usec_t kListEveryUs = 1000 * LWS_US_PER_MS;
constexpr lws_usec_t kBlinkEveryUs = 500 * LWS_US_PER_MS;
constexpr lws_usec_t kStopCheckUs = 100 * LWS_US_PER_MS;
// A request's body must be in this long after its head, so slow senders
// cannot hold connections.
constexpr int64_t kBodyTimeLimitMs = 5000;
// The head's own limit is the library's connection time-out.
constexpr int kHeadTimeLimitSeconds = 10;
// The library's room for one request's head. Each header and the path
// are cut a little past what is taken, so however long one of them is
// the head still fits and is answered 431 or 414 rather than cut off.
constexpr unsigned kHeadBufferBytes = 128 * 1024;
constexpr unsigned short kTokenCutBytes = kMaxHeaderBytes + 1;
static_assert(kTokenCutBytes > kMaxPathBytes);
// Bells a browser is told of at most, one per this long: a door's bell is
// the caller's to ring, and a caller can ring it thousands of times.
constexpr int64_t kBellEveryMs = 250;
// What a program the door hands the console to starts on and leaves: a
// terminal reset to its defaults.
constexpr const char* kTerminalReset = "\x1b" "c";

// Headers on every answer: scripts only from the page's own files, never
// framed, no referrer to other sites (a form post still names its
// origin). The library adds them to each answer it writes, its own
// refusals among them.
struct NamedHeader {
  const char* name;
  const char* value;
};
constexpr NamedHeader kSecurityHeaders[] = {
    {"Content-Security-Policy:",
     "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
     "connect-src 'self'; frame-ancestors 'none'; form-action 'self'; base-uri 'none'"},
    {"X-Content-Type-Options:", "nosniff"},
    {"X-Frame-Options:", "DENY"},
    {"Referrer-Policy:", "same-origin"},
};
// Served over TLS, browsers are told to come back over TLS only.
constexpr NamedHeader kTlsOnlyHeader = {"Strict-Transport-Security:", "max-age=31536000"};
constexpr const char* kNoStore = "Cache-Control: no-store\r\n";
// A file whose URL names its version never changes.
constexpr const char* kKeep = "Cache-Control: private, max-age=31536000, immutable\r\n";

std::string SecurityHeaderLines(bool tls) {
  std::string lines;
  for (const NamedHeader& h : kSecurityHeaders) lines += h.name + std::string(" ") + h.value + "\r\n";
  if (tls) lines += kTlsOnlyHeader.name + std::string(" ") + kTlsOnlyHeader.value + "\r\n";
  return lines;
}

std::string Header(lws* wsi, lws_token_indexes token) {
  int length = lws_hdr_total_length(wsi, token);
  if (length <= 0 || static_cast<unsigned>(length) > kHeadBufferBytes) return {};
  std::string value(static_cast<size_t>(length) + 1, '\0');
  int got = lws_hdr_copy(wsi, value.data(), length + 1, token);
  if (got < 0) return {};
  value.resize(static_cast<size_t>(got));
  return value;
}

// The query as one form again: the library keeps each argument decoded in
// a fragment of its own (and joins them with ','), so each is encoded
// again and joined with '&', and a '&' or ',' in a value stays in it.
std::string Query(lws* wsi) {
  std::string query;
  for (int i = 0;; ++i) {
    const int length = lws_hdr_fragment_length(wsi, WSI_TOKEN_HTTP_URI_ARGS, i);
    if (length <= 0 || static_cast<unsigned>(length) > kHeadBufferBytes) break;
    std::string field(static_cast<size_t>(length) + 1, '\0');
    const int got = lws_hdr_copy_fragment(wsi, field.data(), length + 1, WSI_TOKEN_HTTP_URI_ARGS, i);
    if (got < 0) break;
    field.resize(static_cast<size_t>(got));
    const size_t eq = field.find('=');
    if (!query.empty()) query += '&';
    query += UrlEncode(std::string_view(field).substr(0, eq));
    if (eq != std::string::npos) query += "=" + UrlEncode(std::string_view(field).substr(eq + 1));
  }
  return query;
}

std::string PeerAddress(lws* wsi) {
  char name[128] = "";
  lws_get_peer_simple(wsi, name, sizeof name);
  return name;
}

// The method of the request line, as the library tells it by the token
// that holds the path.
std::string Method(lws* wsi, std::string* path) {
  struct Named {
    lws_token_indexes token;
    const char* method;
  };
  static constexpr Named kMethods[] = {
      {WSI_TOKEN_GET_URI, "GET"},         {WSI_TOKEN_POST_URI, "POST"},
      {WSI_TOKEN_HEAD_URI, "HEAD"},       {WSI_TOKEN_PUT_URI, "PUT"},
      {WSI_TOKEN_DELETE_URI, "DELETE"},   {WSI_TOKEN_OPTIONS_URI, "OPTIONS"},
      {WSI_TOKEN_PATCH_URI, "PATCH"},
  };
  for (const Named& m : kMethods) {
    if (lws_hdr_total_length(wsi, m.token) > 0) {
      *path = Header(wsi, m.token);
      return m.method;
    }
  }
  return "UNKNOWN";
}

HttpRequest ReadRequest(lws* wsi) {
  HttpRequest r;
  r.method = Method(wsi, &r.path);
  r.query = Query(wsi);
  r.peer = PeerAddress(wsi);
  r.origin = Header(wsi, WSI_TOKEN_ORIGIN);
  r.host = Header(wsi, WSI_TOKEN_HOST);
  r.cookie = Header(wsi, WSI_TOKEN_HTTP_COOKIE);
  r.content_length = Header(wsi, WSI_TOKEN_HTTP_CONTENT_LENGTH);
  r.transfer_encoding = Header(wsi, WSI_TOKEN_HTTP_TRANSFER_ENCODING);
  for (int t = 0; t < WSI_TOKEN_COUNT; ++t) {
    int n = lws_hdr_total_length(wsi, static_cast<lws_token_indexes>(t));
    if (n > 0) r.header_bytes += static_cast<size_t>(n);
  }
  return r;
}

}  // namespace

// One HTTP request while it is answered.
struct HttpExchange {
  HttpRequest request;
  bool body_due = false;
  int64_t body_deadline_ms = 0;
  std::optional<HttpAnswer> pending;  // to write when the socket can take it
  std::string unsent_body;
  bool answered = false;
  // A refused request's connection ends with its answer: what follows on
  // it (an unread body) is never taken for another request.
  bool close_after = false;
  bool serving_file = false;  // the library writes it
  bool body_read = false;
  bool done = false;  // the answer is out; the connection may carry another
};

// One browser on the WebSocket.
struct Browser {
  lws* wsi = nullptr;
  std::string user;
  std::string token;
  std::string peer;
  bool read_only = false;  // the account may only watch
  std::deque<std::string> queue;
  bool list_due = true;
  // The names of the other pages on the node are to be sent: made when
  // the socket can take them, so a burst of attaches sends one list.
  bool viewers_due = false;
  int node = 0;
  bool watching = false;  // keys from this browser are dropped here and by the door
  std::unique_ptr<AttachedDoor> door;
  lws* door_wsi = nullptr;
  ScreenPicture shown;
  bool whole_screen_due = false;
  uint64_t shown_generation = 0;
  bool shown_blink_off = false;
  MessageAssembler incoming;
  std::string program_output;  // a handed-over program's bytes, still to send
  int64_t last_bell_ms = -kBellEveryMs;
  int close_code = 0;  // set: the socket is closed with it when writable
  ReadBudget budget;
  bool held_back = false;  // not read from until its budget fills again
  bool told_held_back = false;
};

struct Timer {
  // First, so the callback finds the timer; zeroed, as lws expects of a
  // list entry it has never held.
  lws_sorted_usec_list_t sul{};
  WebServer::Impl* server = nullptr;
};

struct WebServer::Impl {
  WebSettings settings;
  DoorDirectory& doors;
  const Clock& clock;
  const RequestLog& log;
  WebRoutes routes;
  AccountsFileStamp accounts_stamp;
  std::string accounts_refusal;  // the last reason the file was not read again

  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  std::vector<lws_protocols> protocols;
  // Held for the library as long as the context lives.
  std::vector<lws_protocol_vhost_options> answer_headers;
  lws_token_limits token_limits{};
  // Answers to connections taken as raw bytes, until written.
  std::map<lws*, std::string> unparsed_answers;
  std::map<lws*, HttpExchange> http;
  std::map<lws*, std::unique_ptr<Browser>> browsers;
  std::map<lws*, Browser*> door_wsis;
  std::string list_message = "n[]";
  bool blink_off = false;
  const volatile std::sig_atomic_t* stop = nullptr;
  Timer list_timer, blink_timer, stop_timer;
  PollLog polls;
  RefusalLog refusals;
  ConnectionLimits connections{[](int fd, const std::string& address) { return SocketPeerAddress(fd) == address; }};

  Impl(WebSettings s, AccountList a, DoorDirectory& d, const Clock& c, const RequestLog& l)
      : settings(std::move(s)), doors(d), clock(c), log(l), routes(settings, std::move(a)) {
    accounts_stamp = StampAccountsFile(settings.accounts_path);
  }

  int64_t now() const { return clock.monotonic_ms(); }

  // --- HTTP ---

  void log_request(const HttpRequest& r, unsigned status, std::string_view note) {
    std::string line = "Web " + LogValue(r.peer, 60) + " " + LogValue(r.method, 16) + " " +
                       LogValue(r.path) + " " + std::to_string(status);
    if (!note.empty()) line += " " + std::string(note);
    if (PollLog::IsPoll(r.method, r.path)) {
      const std::optional<std::string> kept = polls.pass(r.peer, std::to_string(status) + " " + std::string(note),
                                                         line, now());
      if (kept) log.write(*kept);
      return;
    }
    log.write(line);
  }

  void log_login_refused(const HttpRequest& r, unsigned status, std::string_view note) {
    const std::string line = "Web " + LogValue(r.peer, 60) + " " + LogValue(r.method, 16) + " " +
                             LogValue(r.path) + " " + std::to_string(status) + " " + std::string(note);
    if (std::optional<std::string> kept = refusals.pass(r.peer, line, now())) log.write(*kept);
  }

  // A connection is refused before a byte is read when its address has
  // too many open already.
  int on_new_connection(int fd) { return connections.admit(fd, SocketPeerAddress(fd)) ? 0 : 1; }

  int on_http(lws* wsi) {
    HttpExchange& ex = http[wsi];
    ex = HttpExchange{};
    ex.request = ReadRequest(wsi);
    if (std::optional<HttpAnswer> refused = routes.check_head(ex.request)) {
      return answer(wsi, ex, std::move(*refused));
    }
    // The length was checked: any digit but 0 in it means a body to wait for.
    if (ex.request.method == "POST" &&
        ex.request.content_length.find_first_not_of("0, \t") != std::string::npos) {
      ex.body_due = true;
      ex.body_deadline_ms = now() + kBodyTimeLimitMs;
      return 0;
    }
    return answer(wsi, ex, routes.answer(ex.request, now()));
  }

  int on_body(lws* wsi, const char* in, size_t len) {
    HttpExchange& ex = http[wsi];
    if (!ex.body_due) return 0;
    // The length was checked against the limit and the library sends no
    // more than it; the cap holds all the same.
    if (ex.request.body.size() + len <= kMaxFormBytes + 1) ex.request.body.append(in, len);
    return 0;
  }

  int on_body_complete(lws* wsi) {
    HttpExchange& ex = http[wsi];
    if (!ex.body_due) return 0;
    ex.body_due = false;
    ex.body_read = true;
    return answer(wsi, ex, routes.answer(ex.request, now()));
  }

  // Logs the answer and sends it: a file of the page's assets through the
  // library, anything else from memory.
  int answer(lws* wsi, HttpExchange& ex, HttpAnswer a) {
    if (ex.answered) return -1;
    ex.answered = true;
    if (a.login_refused) {
      log_login_refused(ex.request, a.status, a.log_note);
    } else {
      log_request(ex.request, a.status, a.log_note);
    }
    if (!a.ended_sessions.empty()) end_consoles_of(a.ended_sessions);
    if (!a.asset_file.empty() && !a.head_only) {
      std::string file = settings.assets_dir + "/" + a.asset_file;
      std::string headers = a.cacheable ? kKeep : kNoStore;
      ex.serving_file = true;
      int n = lws_serve_http_file(wsi, file.c_str(), a.content_type.c_str(), headers.c_str(),
                                  static_cast<int>(headers.size()));
      if (n < 0 || (n > 0 && lws_http_transaction_completed(wsi))) return -1;
      return 0;
    }
    if (!write_head(wsi, ex, a)) return -1;
    // Even an empty body is "written", so the connection ends after the
    // head has gone out.
    lws_callback_on_writable(wsi);
    return 0;
  }

  // Writes the status line and headers; the body waits in the exchange.
  bool write_head(lws* wsi, HttpExchange& ex, const HttpAnswer& a) {
    std::string body = a.body;
    std::string type = a.content_type;
    size_t length = body.size();
    if (!a.asset_file.empty()) {
      // HEAD of a file: its length, no body.
      struct stat st{};
      std::string file = settings.assets_dir + "/" + a.asset_file;
      length = ::stat(file.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    } else {
      if (type.empty()) type = body.starts_with("<!DOCTYPE") ? "text/html; charset=utf-8" : "text/plain; charset=utf-8";
    }
    std::vector<unsigned char> buf(LWS_PRE + 4096);
    unsigned char* start = buf.data() + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = buf.data() + buf.size() - 1;
    if (lws_add_http_common_headers(wsi, a.status, type.c_str(), length, &p, end)) return false;
    auto add = [&](lws_token_indexes token, const std::string& value) {
      return value.empty() ||
             lws_add_http_header_by_token(wsi, token, reinterpret_cast<const unsigned char*>(value.data()),
                                          static_cast<int>(value.size()), &p, end) == 0;
    };
    if (!add(WSI_TOKEN_HTTP_LOCATION, a.location) || !add(WSI_TOKEN_HTTP_SET_COOKIE, a.set_cookie) ||
        !add(WSI_TOKEN_HTTP_ALLOW, a.allow)) {
      return false;
    }
    const std::string extra = a.cacheable ? kKeep : kNoStore;
    if (static_cast<size_t>(end - p) < extra.size() + 2) return false;
    std::memcpy(p, extra.data(), extra.size());
    p += extra.size();
    if (lws_finalize_write_http_header(wsi, start, &p, end)) return false;
    ex.unsent_body = a.head_only ? std::string() : std::move(body);
    const HttpRequest& r = ex.request;
    const bool body_unread =
        !ex.body_read && (!r.transfer_encoding.empty() ||
                          r.content_length.find_first_not_of("0, \t") != std::string::npos);
    ex.close_after = body_unread || a.status == 400 || a.status == 408 || a.status == 413 ||
                     a.status == 414 || a.status == 431;
    return true;
  }

  int on_http_writeable(lws* wsi) {
    auto it = http.find(wsi);
    if (it == http.end()) return 0;
    HttpExchange& ex = it->second;
    if (ex.pending) {
      HttpAnswer a = std::move(*ex.pending);
      ex.pending.reset();
      if (!write_head(wsi, ex, a)) return -1;
      lws_callback_on_writable(wsi);
      return 0;
    }
    // The library may call again after the answer is out: nothing more is
    // written, and the next request's exchange is left alone.
    if (!ex.answered || ex.body_due || ex.serving_file || ex.done) return 0;
    ex.done = true;
    std::string& body = ex.unsent_body;
    if (!body.empty()) {
      std::vector<unsigned char> buf(LWS_PRE + body.size());
      std::memcpy(buf.data() + LWS_PRE, body.data(), body.size());
      int n = lws_write(wsi, buf.data() + LWS_PRE, body.size(), LWS_WRITE_HTTP_FINAL);
      body.clear();
      if (n < 0) return -1;
    }
    if (ex.close_after) return -1;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }

  // A request the library would not parse: answered from its first
  // line, once, and the connection closed after it.
  void on_unparsed_bytes(lws* wsi, std::string_view bytes) {
    if (unparsed_answers.contains(wsi)) return;
    HttpRequest r = RequestFromRawHead(bytes);
    HttpAnswer a = RawRequestAnswer(routes, r);
    r.peer = PeerAddress(wsi);
    if (r.method.empty()) r.method = r.path = "-";
    log_request(r, a.status, a.log_note);
    unparsed_answers[wsi] = RawAnswerBytes(a, SecurityHeaderLines(!settings.tls_certificate.empty()) + kNoStore);
    lws_callback_on_writable(wsi);
    lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, 5);
  }

  int on_unparsed_writeable(lws* wsi) {
    auto it = unparsed_answers.find(wsi);
    if (it == unparsed_answers.end()) return 0;
    const std::string& bytes = it->second;
    std::vector<unsigned char> buf(LWS_PRE + bytes.size());
    std::memcpy(buf.data() + LWS_PRE, bytes.data(), bytes.size());
    (void)lws_write(wsi, buf.data() + LWS_PRE, bytes.size(), LWS_WRITE_RAW);
    unparsed_answers.erase(it);
    return -1;
  }

  // Bodies that did not come in time are answered 408, and the
  // connection closes after it.
  void expire_slow_bodies() {
    for (auto& [wsi, ex] : http) {
      if (!ex.body_due || now() < ex.body_deadline_ms) continue;
      ex.body_due = false;
      ex.answered = true;
      HttpAnswer a;
      a.status = 408;
      a.body = "Request timeout\n";
      a.log_note = "body too slow";
      log_request(ex.request, a.status, a.log_note);
      ex.pending = std::move(a);
      lws_callback_on_writable(wsi);
      lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, 5);
    }
  }

  // Ends the consoles opened in these sessions, telling their pages to log
  // in again.
  void end_consoles_of(const std::vector<std::string>& tokens) {
    for (auto& [open_wsi, b] : browsers) {
      if (std::find(tokens.begin(), tokens.end(), b->token) == tokens.end()) continue;
      close_browser(*b, kSessionEndedCloseCode);
    }
  }

  void close_browser(Browser& b, int code) {
    if (b.close_code != 0) return;
    b.close_code = code;
    lws_callback_on_writable(b.wsi);
  }

  // The accounts file read again when it changed: a password changed or
  // an account removed ends its sessions at once.
  void reload_accounts() {
    AccountsFileStamp stamp = StampAccountsFile(settings.accounts_path);
    if (stamp == accounts_stamp) return;
    std::string error;
    AccountsFileStamp read_stamp;
    std::optional<AccountList> accounts = LoadAccounts(settings.accounts_path, &error, &read_stamp);
    if (!accounts) {
      // Kept as it was: a file anybody could have written is not taken.
      if (error != accounts_refusal) log.write("Web warning: accounts not read again: " + LogValue(error));
      accounts_refusal = error;
      accounts_stamp = stamp;
      return;
    }
    accounts_refusal.clear();
    accounts_stamp = read_stamp;
    std::vector<std::string> ended = routes.replace_accounts(std::move(*accounts));
    log.write("Web accounts read again" +
              (ended.empty() ? std::string() : ": " + std::to_string(ended.size()) + " sessions ended"));
    end_consoles_of(ended);
  }

// --- WebSocket ---

  // The upgrade is refused for another site's page and another name;
  // without a session it is let through and closed at once with the code
  // that sends the page to the login.
  int confirm_upgrade(lws* wsi) {
    HttpRequest r = ReadRequest(wsi);
    r.method = "WebSocket";
    UpgradeDecision d = routes.upgrade(r, now());
    log_request(r, d.status, d.log_note);
    if (d.status != 101) {
      HttpExchange& ex = http[wsi];
      ex = HttpExchange{};
      ex.request = r;
      ex.answered = true;
      HttpAnswer a;
      a.status = d.status;
      if (!write_head(wsi, ex, a)) return -1;
      return 1;
    }
    auto browser = std::make_unique<Browser>();
    browser->wsi = wsi;
    browser->user = d.user.value_or("");
    browser->token = d.token;
    browser->peer = r.peer;
    browser->read_only = d.read_only;
    // Said first, so the page offers no keys before it has a screen.
    if (d.read_only) browser->queue.push_back("r");
    if (!d.user) browser->close_code = kSessionEndedCloseCode;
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
      case PageCommand::kWatch:
        attach(b, command->node, b.read_only || command->kind == PageCommand::kWatch);
        break;
      case PageCommand::kKeys:
        // Whatever a page sends, a watching browser never types.
        if (b.watching) break;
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

  void attach(Browser& b, int node, bool watch) {
    if (b.door) detach(b, "Detached");
    std::string error;
    std::unique_ptr<AttachedDoor> door = doors.attach(node, b.user, watch, &error);
    if (!door) {
      // The reason, which names files, is for the log; the page is told
      // only that there is no door to attach to.
      log_browser(b, "cannot attach to node " + std::to_string(node) + ": " + LogValue(error));
      queue(b, "dNode " + std::to_string(node) + " is not running");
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
    log_browser(b, (watch ? "watching node " : "attached to node ") + std::to_string(node));
    b.door = std::move(door);
    b.door_wsi = door_wsi;
    b.node = node;
    b.watching = watch;
    door_wsis[door_wsi] = &b;
    b.whole_screen_due = true;
    queue(b, (watch ? "w" : "a") + std::to_string(node));
    tell_node_viewers(node);
  }

  // Every page on `node` is to be told who else is there.
  void tell_node_viewers(int node) {
    if (node == 0) return;
    for (auto& [wsi, b] : browsers) {
      if (b->node != node || !b->door) continue;
      b->viewers_due = true;
      lws_callback_on_writable(wsi);
    }
  }

  // The others on `b`'s node, each with its way of being there.
  std::string node_viewers_message(const Browser& b) const {
    std::vector<NodeViewer> others;
    for (const auto& [wsi, other] : browsers) {
      if (other.get() != &b && other->node == b.node && other->door) others.push_back({other->user, other->watching});
    }
    return NodeViewersMessage(others);
  }

  void detach(Browser& b, const std::string& reason) {
    const int node = b.node;
    b.program_output.clear();
    if (b.door_wsi != nullptr) {
      door_wsis.erase(b.door_wsi);
      lws_set_timeout(b.door_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
      b.door_wsi = nullptr;
    }
    if (!b.door) return;
    b.door.reset();
    b.node = 0;
    b.watching = false;
    queue(b, "d" + Cp437ToUtf8(reason));
    tell_node_viewers(node);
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
    if (b.close_code != 0) {
      static constexpr char kWhy[] = "session ended";
      lws_close_reason(b.wsi, static_cast<lws_close_status>(b.close_code),
                       reinterpret_cast<unsigned char*>(const_cast<char*>(kWhy)), sizeof kWhy - 1);
      return -1;
    }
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
    } else if (b.viewers_due && b.door) {
      message = node_viewers_message(b);
      b.viewers_due = false;
    } else if (b.list_due) {
      message = list_message;
      b.list_due = false;
    } else if (b.door) {
      message = screen_message(b);
    }
    if (message.empty()) return 0;
    if (!send_text(b.wsi, message)) return -1;
    if (!b.queue.empty() || (b.viewers_due && b.door) || b.list_due || !b.program_output.empty() || screen_due(b)) {
      lws_callback_on_writable(b.wsi);
    }
    return 0;
  }

  // During a hand-over the browser's terminal is the program's alone.
  bool screen_due(const Browser& b) const {
    if (!b.door || b.door->handed_over()) return false;
    if (b.whole_screen_due || b.door->screen_generation() != b.shown_generation) return true;
    return b.shown_blink_off != blink_off && HasBlinkingCells(b.shown.cells);
  }

  std::string screen_message(Browser& b) {
    ScreenPicture now_shown{b.door->screen(), blink_off};
    std::string out;
    if (b.whole_screen_due) {
      // From a reset terminal: a program may have left it in any state.
      out = kTerminalReset + DrawWholeScreen(now_shown);
    } else if (std::optional<ScreenScroll> scroll =
                   b.door->screen_generation() == b.shown_generation ? std::nullopt
                                                                     : FindScroll(b.shown.cells, now_shown.cells)) {
      // The lines that left a chat window go to the page's scrollback.
      out = PushRowsToScrollback(b.shown, scroll->top, scroll->lines) + DrawWholeScreen(now_shown);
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
    if (b.door->take_bell() && now() - b.last_bell_ms >= kBellEveryMs) {
      b.last_bell_ms = now();
      queue(b, "b");
    }
    if (b.door->take_hand_over()) b.program_output += kTerminalReset;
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
    if (!b.user.empty()) log_browser(b, "closed the console page");
    const int node = b.door ? b.node : 0;
    browsers.erase(it);
    tell_node_viewers(node);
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

  // A browser sending more than its budget (a flood of pings, say) is not
  // read from for a while.
  void hold_back_floods() {
    for (auto& [wsi, b] : browsers) {
      const bool may_read = b->budget.update(SocketBytesReceived(lws_get_socket_fd(wsi)), now());
      if (may_read != b->held_back) continue;
      b->held_back = !may_read;
      lws_rx_flow_control(wsi, may_read ? 1 : 0);
      if (b->held_back && !b->told_held_back) {
        b->told_held_back = true;
        log_browser(*b, "sends too fast: read more slowly");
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
    self->reload_accounts();
    for (const std::string& line : self->refusals.due(self->now())) self->log.write(line);
    self->schedule(self->list_timer, on_list_timer, kListEveryUs);
  }
  static void on_blink_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->toggle_blink();
    self->schedule(self->blink_timer, on_blink_timer, kBlinkEveryUs);
  }
  static void on_stop_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->expire_slow_bodies();
    self->hold_back_floods();
    if (*self->stop == 0) self->schedule(self->stop_timer, on_stop_timer, kStopCheckUs);
  }

  static int WebCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  static int DoorCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  static int UnparsedCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
};

int WebServer::Impl::WebCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                                 size_t len) {
  auto* self = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
  if (self == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION:
      // The accepted descriptor comes in a record as `user`, or, where
      // the library passes none, as `in`.
      return self->on_new_connection(
          user != nullptr ? static_cast<int>(static_cast<lws_filter_network_conn_args*>(user)->accept_fd)
                          : static_cast<int>(reinterpret_cast<intptr_t>(in)));
    case LWS_CALLBACK_HTTP:
      return self->on_http(wsi);
    case LWS_CALLBACK_HTTP_BODY:
      return self->on_body(wsi, static_cast<const char*>(in), len);
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
      return self->on_body_complete(wsi);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return self->on_http_writeable(wsi);
    case LWS_CALLBACK_HTTP_FILE_COMPLETION:
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    case LWS_CALLBACK_CLOSED_HTTP:
      self->http.erase(wsi);
      return 0;
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      return self->confirm_upgrade(wsi);
    case LWS_CALLBACK_ESTABLISHED:
      self->http.erase(wsi);
      if (Browser* b = self->browser_of(wsi)) lws_callback_on_writable(b->wsi);
      return 0;
    case LWS_CALLBACK_RECEIVE: {
      Browser* b = self->browser_of(wsi);
      if (b == nullptr) return -1;
      std::optional<std::string> message =
          b->incoming.add(std::string_view(static_cast<const char*>(in), len),
                          lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0);
      if (b->incoming.broken()) return -1;
      if (message) self->on_page_message(*b, *message);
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

int WebServer::Impl::UnparsedCallback(lws* wsi, lws_callback_reasons reason, void*, void* in,
                                      size_t len) {
  auto* self = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
  if (self == nullptr) return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  switch (reason) {
    case LWS_CALLBACK_RAW_RX:
      self->on_unparsed_bytes(wsi, in == nullptr ? std::string_view()
                                                 : std::string_view(static_cast<const char*>(in), len));
      return 0;
    case LWS_CALLBACK_RAW_WRITEABLE:
      return self->on_unparsed_writeable(wsi);
    case LWS_CALLBACK_RAW_CLOSE:
      self->unparsed_answers.erase(wsi);
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  }
}

namespace {

// Why the address cannot be listened on, as the system says it: the
// library only reports that it failed. Empty when a bind of our own works.
std::string ListenRefusal(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found);
      rc != 0)
    return gai_strerror(rc);
  std::string why;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = bind(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!bound) why = std::strerror(errno);
    close(fd);
    if (bound) {
      why.clear();
      break;
    }
  }
  freeaddrinfo(found);
  return why;
}

}  // namespace

WebServer::WebServer(WebSettings settings, AccountList accounts, DoorDirectory& doors,
                     const Clock& clock, const RequestLog& log)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(accounts), doors, clock, log)) {}

WebServer::~WebServer() {
  if (impl_->context != nullptr) lws_context_destroy(impl_->context);
}

void WebServer::serve_reading(ReadingApi& api) { impl_->routes.serve_reading(api); }

bool WebServer::start(std::string* error) {
  Impl& s = *impl_;
  // The library's own lines would only repeat, in its words, what start()
  // reports; they stay out of the sysop's terminal and the log.
  lws_set_log_level(0, nullptr);
  s.protocols = {
      {kWebProtocol, Impl::WebCallback, 0, 4096, 0, nullptr, 0},
      {kDoorProtocol, Impl::DoorCallback, 0, 0, 0, nullptr, 0},
      {kUnparsedProtocol, Impl::UnparsedCallback, 0, 0, 0, nullptr, 0},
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
  info.timeout_secs = kHeadTimeLimitSeconds;
  info.max_http_header_data2 = kHeadBufferBytes;
  for (unsigned short& limit : s.token_limits.token_limit) limit = kTokenCutBytes;
  info.token_limits = &s.token_limits;
  s.answer_headers.clear();
  for (const NamedHeader& h : kSecurityHeaders) {
    lws_protocol_vhost_options o{};
    o.name = h.name;
    o.value = h.value;
    s.answer_headers.push_back(o);
  }
  if (!s.settings.tls_certificate.empty()) {
    lws_protocol_vhost_options o{};
    o.name = kTlsOnlyHeader.name;
    o.value = kTlsOnlyHeader.value;
    s.answer_headers.push_back(o);
  }
  for (size_t i = 0; i + 1 < s.answer_headers.size(); ++i) s.answer_headers[i].next = &s.answer_headers[i + 1];
  info.headers = s.answer_headers.data();
  // A request line the library does not take as HTTP comes to the server
  // as raw bytes rather than being refused unseen.
  info.options |= LWS_SERVER_OPTION_FALLBACK_TO_APPLY_LISTEN_ACCEPT_CONFIG;
  info.listen_accept_role = "raw-skt";
  info.listen_accept_protocol = kUnparsedProtocol;
  if (!s.settings.tls_certificate.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = s.settings.tls_certificate.c_str();
    info.ssl_private_key_filepath = s.settings.tls_key.c_str();
    // HTTP/1.1 only: the console's WebSocket is an HTTP/1.1 upgrade.
    info.alpn = "http/1.1";
  }
  const auto refused = [&](const std::string& why) {
    *error = "Cannot listen on " + s.settings.listen_address + " port " + std::to_string(s.settings.port) +
             (why.empty() ? std::string() : ": " + why);
    return false;
  };
  // A taken or forbidden address is found before the library tries it:
  // its own failure leaves what it had set up unfreed, and says no reason.
  if (const std::string why = ListenRefusal(s.settings.listen_address, s.settings.port); !why.empty())
    return refused(why);
  s.context = lws_create_context(&info);
  if (s.context != nullptr) s.vhost = lws_get_vhost_by_name(s.context, "default");
  if (s.vhost == nullptr || lws_get_vhost_listen_port(s.vhost) <= 0)
    return refused(ListenRefusal(s.settings.listen_address, s.settings.port));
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
  // The browsers' goodbyes are logged before the server says it stopped.
  lws_context_destroy(s.context);
  s.context = nullptr;
}

}  // namespace yakka
