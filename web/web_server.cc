#include "web/web_server.h"

#include <libwebsockets.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "web/accounts_reload.h"
#include "web/browser_session.h"
#include "web/connection_limits.h"
#include "web/http_exchanges.h"
#include "web/http_routes.h"
#include "web/listen_check.h"
#include "web/lws_request.h"
#include "web/message_watch.h"
#include "web/messages_api.h"
#include "web/unparsed_requests.h"

namespace yakka {

namespace {

constexpr const char* kWebProtocol = "yakka";
constexpr const char* kDoorProtocol = "yakka-door";
// Connections the library gives up on as HTTP (a method it does not know)
// come here as raw bytes, to be answered all the same.
constexpr const char* kUnparsedProtocol = "yakka-unparsed";
// What is still looked at on the clock: the accounts file, the summary of
// refusals, and the directories that could not be watched (yet).
constexpr lws_usec_t kHousekeepingEveryUs = 1000 * LWS_US_PER_MS;
// A door stores a message in five files one after another: the base is
// read once they have settled, and again a little later while another
// node holds its lock.
constexpr lws_usec_t kMessagesSettleUs = 20 * LWS_US_PER_MS;
constexpr lws_usec_t kMessagesBusyUs = 250 * LWS_US_PER_MS;
constexpr int kUnwatchedEvery = 10;  // housekeeping rounds
constexpr lws_usec_t kBlinkEveryUs = 500 * LWS_US_PER_MS;
constexpr lws_usec_t kStopCheckUs = 100 * LWS_US_PER_MS;
// The head's own limit is the library's connection time-out.
constexpr int kHeadTimeLimitSeconds = 10;

bool SendFrame(lws* wsi, const std::string& message, lws_write_protocol kind) {
  std::vector<unsigned char> buf(LWS_PRE + message.size());
  std::memcpy(buf.data() + LWS_PRE, message.data(), message.size());
  return lws_write(wsi, buf.data() + LWS_PRE, message.size(), kind) >= 0;
}

}  // namespace

struct Timer {
  // First, so the callback finds the timer; zeroed, as lws expects of a
  // list entry it has never held.
  lws_sorted_usec_list_t sul{};
  WebServer::Impl* server = nullptr;
};

// A browser's session on its WebSocket, with the door it watches polled
// by the same loop.
struct WebSocketLink : BrowserLink {
  WebSocketLink(WebServer::Impl& s, lws* w) : server(s), wsi(w) {}
  void want_write() override { lws_callback_on_writable(wsi); }
  void drop() override { lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC); }
  bool watch_door(int fd) override;
  void unwatch_door() override;

  WebServer::Impl& server;
  lws* wsi;
  lws* door_wsi = nullptr;
};

struct WebServer::Impl {
  WebSettings settings;
  const Clock& clock;
  const RequestLog& log;
  WebRoutes routes;
  BrowserSessions browsers;
  HttpExchanges http;
  UnparsedRequests unparsed;
  AccountsReload accounts;

  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  std::vector<lws_protocols> protocols;
  // Held for the library as long as the context lives.
  std::vector<lws_protocol_vhost_options> answer_headers;
  lws_token_limits token_limits{};
  std::map<lws*, lws*> door_wsis;  // a door's descriptor -> its browser's socket
  // Descriptors that say something happened (the doors' list, the message
  // base) -> what to do then.
  std::map<lws*, std::function<void()>> event_wsis;
  DoorDirectory& doors;
  ReadingApi* reading = nullptr;
  std::unique_ptr<MessageWatch> message_watch;
  bool messages_pending = false;
  bool doors_on_clock = true;
  int unwatched_ticks = 0;
  const volatile std::sig_atomic_t* stop = nullptr;
  Timer housekeeping_timer, blink_timer, stop_timer, messages_timer;
  ConnectionLimits connections{[](int fd, const std::string& address) { return SocketPeerAddress(fd) == address; }};

  Impl(WebSettings s, AccountList a, DoorDirectory& d, const Clock& c, const RequestLog& l)
      : settings(std::move(s)),
        clock(c),
        log(l),
        routes(settings, std::move(a)),
        browsers(d, c, l),
        http(settings, routes, c, l, [this](const std::vector<std::string>& t) { browsers.end_consoles_of(t); }),
        unparsed(routes, http, !settings.tls_certificate.empty()),
        accounts(settings.accounts_path, routes, l),
        doors(d) {}

  int64_t now() const { return clock.monotonic_ms(); }

  // A connection is refused before a byte is read when its address has
  // too many open already.
  int on_new_connection(int fd) { return connections.admit(fd, SocketPeerAddress(fd)) ? 0 : 1; }

  // The upgrade is refused for another site's page and another name;
  // without a session it is let through and closed at once with the code
  // that sends the page to the login.
  int confirm_upgrade(lws* wsi) {
    HttpRequest r = ReadRequest(wsi);
    r.method = "WebSocket";
    UpgradeDecision d = routes.upgrade(r, now());
    http.log_request(r, d.status, d.log_note);
    if (d.status != 101) return http.refuse_upgrade(wsi, r, d.status);
    browsers.open(wsi, std::make_unique<WebSocketLink>(*this, wsi),
                  BrowserLogin{d.user.value_or(""), d.token, r.peer, d.read_only});
    return 0;
  }

  int on_ws_writeable(BrowserSession& b, lws* wsi) {
    std::optional<BrowserFrame> frame = browsers.next_frame(b);
    if (!frame) return 0;
    if (frame->kind == BrowserFrame::kClose) {
      lws_close_reason(wsi, static_cast<lws_close_status>(frame->close_code),
                       reinterpret_cast<unsigned char*>(frame->bytes.data()), frame->bytes.size());
      return -1;
    }
    if (!SendFrame(wsi, frame->bytes, frame->kind == BrowserFrame::kBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT)) {
      return -1;
    }
    if (frame->more_due) lws_callback_on_writable(wsi);
    return 0;
  }

  // A browser sending more than its budget (a flood of pings, say) is not
  // read from for a while.
  void hold_back_floods() {
    browsers.for_each([this](const void* key, BrowserSession& b) {
      lws* wsi = static_cast<lws*>(const_cast<void*>(key));
      const bool may_read = b.budget.update(SocketBytesReceived(lws_get_socket_fd(wsi)), now());
      if (may_read != b.held_back) return;
      b.held_back = !may_read;
      lws_rx_flow_control(wsi, may_read ? 1 : 0);
      if (b.held_back && !b.told_held_back) {
        b.told_held_back = true;
        browsers.log_browser(b, "sends too fast: read more slowly");
      }
    });
  }

  void schedule(Timer& timer, sul_cb_t callback, lws_usec_t us) {
    timer.server = this;
    lws_sul_schedule(context, 0, &timer.sul, callback, us);
  }

  static Impl* of(lws_sorted_usec_list_t* sul) { return reinterpret_cast<Timer*>(sul)->server; }
  // Polls `fd` (a copy of it) in the loop: `on_readable` runs whenever it is.
  bool watch_events(int fd, std::function<void()> on_readable) {
    lws_sock_file_fd_type desc;
    desc.filefd = fd < 0 ? -1 : ::dup(fd);
    lws* wsi = desc.filefd < 0 ? nullptr
                               : lws_adopt_descriptor_vhost(vhost, LWS_ADOPT_RAW_FILE_DESC, desc, kDoorProtocol, nullptr);
    if (wsi == nullptr) return false;
    event_wsis[wsi] = std::move(on_readable);
    return true;
  }

  // The message base may have changed: read once it has settled.
  void messages_changed(lws_usec_t after) {
    if (messages_pending) return;
    messages_pending = true;
    schedule(messages_timer, on_messages_timer, after);
  }
  static void on_messages_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->messages_pending = false;
    bool busy = false;
    self->browsers.tell_messages(self->reading->messages_event(&busy));
    if (busy) self->messages_changed(kMessagesBusyUs);
  }

  static void on_housekeeping_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    // A list without a descriptor of its own is asked on the clock.
    if (self->doors_on_clock) self->browsers.refresh_list();
    if (self->message_watch && !self->message_watch->complete() && self->message_watch->rewatch())
      self->messages_changed(kMessagesSettleUs);
    // Without the kernel's watch the base is read as often as the page
    // used to ask.
    if (self->message_watch && self->message_watch->fd() < 0 && ++self->unwatched_ticks % kUnwatchedEvery == 0)
      self->messages_changed(kMessagesSettleUs);
    self->browsers.end_consoles_of(self->accounts.check());
    for (const std::string& line : self->http.refusals_due()) self->log.write(line);
    self->schedule(self->housekeeping_timer, on_housekeeping_timer, kHousekeepingEveryUs);
  }
  static void on_blink_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->browsers.toggle_blink();
    self->schedule(self->blink_timer, on_blink_timer, kBlinkEveryUs);
  }
  static void on_stop_timer(lws_sorted_usec_list_t* sul) {
    Impl* self = of(sul);
    self->http.expire_slow_bodies();
    self->hold_back_floods();
    if (*self->stop == 0) self->schedule(self->stop_timer, on_stop_timer, kStopCheckUs);
  }

  static int WebCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  static int DoorCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
  static int UnparsedCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
};

bool WebSocketLink::watch_door(int fd) {
  lws_sock_file_fd_type desc;
  desc.filefd = ::dup(fd);
  door_wsi = desc.filefd < 0 ? nullptr
                             : lws_adopt_descriptor_vhost(server.vhost, LWS_ADOPT_RAW_FILE_DESC, desc,
                                                          kDoorProtocol, nullptr);
  if (door_wsi != nullptr) server.door_wsis[door_wsi] = wsi;
  return door_wsi != nullptr;
}

void WebSocketLink::unwatch_door() {
  if (door_wsi == nullptr) return;
  server.door_wsis.erase(door_wsi);
  lws_set_timeout(door_wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
  door_wsi = nullptr;
}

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
      return self->http.on_http(wsi);
    case LWS_CALLBACK_HTTP_BODY:
      return self->http.on_body(wsi, static_cast<const char*>(in), len);
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
      return self->http.on_body_complete(wsi);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return self->http.on_writeable(wsi);
    case LWS_CALLBACK_HTTP_FILE_COMPLETION:
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    case LWS_CALLBACK_CLOSED_HTTP:
      self->http.forget(wsi);
      return 0;
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      return self->confirm_upgrade(wsi);
    case LWS_CALLBACK_ESTABLISHED:
      self->http.forget(wsi);
      if (self->browsers.find(wsi) != nullptr) lws_callback_on_writable(wsi);
      return 0;
    case LWS_CALLBACK_RECEIVE: {
      BrowserSession* b = self->browsers.find(wsi);
      if (b == nullptr) return -1;
      std::optional<std::string> message =
          b->incoming.add(std::string_view(static_cast<const char*>(in), len),
                          lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0);
      if (b->incoming.broken()) return -1;
      if (message) self->browsers.on_page_message(*b, *message);
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      BrowserSession* b = self->browsers.find(wsi);
      return b == nullptr ? -1 : self->on_ws_writeable(*b, wsi);
    }
    case LWS_CALLBACK_CLOSED:
      self->browsers.close(wsi);
      return 0;
    case LWS_CALLBACK_WSI_DESTROY:
      // Also the end of an upgrade that failed after it was let through.
      self->browsers.close(wsi);
      self->http.forget(wsi);
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  }
}

int WebServer::Impl::DoorCallback(lws* wsi, lws_callback_reasons reason, void*, void* in,
                                  size_t len) {
  auto* self = static_cast<Impl*>(lws_context_user(lws_get_context(wsi)));
  switch (reason) {
    case LWS_CALLBACK_RAW_RX_FILE: {
      if (self == nullptr) return -1;
      if (auto event = self->event_wsis.find(wsi); event != self->event_wsis.end()) {
        event->second();
        return 0;
      }
      auto it = self->door_wsis.find(wsi);
      BrowserSession* b = it == self->door_wsis.end() ? nullptr : self->browsers.find(it->second);
      if (b == nullptr) return -1;
      self->browsers.on_door_readable(*b);
      return 0;
    }
    case LWS_CALLBACK_RAW_CLOSE_FILE:
      if (self != nullptr) {
        self->event_wsis.erase(wsi);
        auto it = self->door_wsis.find(wsi);
        if (it == self->door_wsis.end()) return 0;
        BrowserSession* b = self->browsers.find(it->second);
        self->door_wsis.erase(it);
        if (b == nullptr) return 0;
        // Its descriptor is gone already: nothing left to stop polling.
        static_cast<WebSocketLink&>(*b->link).door_wsi = nullptr;
        self->browsers.on_door_closed(*b);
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
      self->unparsed.on_bytes(wsi, in == nullptr ? std::string_view()
                                                 : std::string_view(static_cast<const char*>(in), len));
      return 0;
    case LWS_CALLBACK_RAW_WRITEABLE:
      return self->unparsed.on_writeable(wsi);
    case LWS_CALLBACK_RAW_CLOSE:
      self->unparsed.forget(wsi);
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

void WebServer::serve_reading(ReadingApi& api) {
  impl_->routes.serve_reading(api);
  impl_->reading = &api;
}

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
  s.browsers.refresh_list();
  // The doors' list is read as the doors speak and come and go.
  s.doors_on_clock = !s.watch_events(s.doors.events_fd(), [&s] { s.browsers.refresh_list(); });
  if (s.reading != nullptr) {
    s.message_watch = std::make_unique<MessageWatch>([&s] { return s.reading->message_directories(); });
    s.watch_events(s.message_watch->fd(), [&s] {
      if (s.message_watch->take()) s.messages_changed(kMessagesSettleUs);
    });
    bool busy = false;
    s.browsers.tell_messages(s.reading->messages_event(&busy));
    if (busy) s.messages_changed(kMessagesBusyUs);
  }
  s.schedule(s.housekeeping_timer, Impl::on_housekeeping_timer, kHousekeepingEveryUs);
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
