// The HTTP requests of yakkaweb's loop while they are answered: each
// request's head read and checked, its body waited for (and given up on
// when slow), the answer logged and written, a file through the library,
// anything else from memory.
#pragma once

#include <libwebsockets.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "web/http_routes.h"
#include "web/poll_log.h"
#include "web/refusal_log.h"
#include "web/request_log.h"

namespace yakka {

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

class HttpExchanges {
 public:
  // A request's body must be in this long after its head, so slow senders
  // cannot hold connections.
  static constexpr int64_t kBodyTimeLimitMs = 5000;

  // `end_consoles` ends the browsers' consoles of sessions an answer ended.
  HttpExchanges(const WebSettings& settings, WebRoutes& routes, const Clock& clock, const RequestLog& log,
                std::function<void(const std::vector<std::string>&)> end_consoles)
      : settings_(settings), routes_(routes), clock_(clock), log_(log), end_consoles_(std::move(end_consoles)) {}

  int on_http(lws* wsi);
  int on_body(lws* wsi, const char* in, size_t len);
  int on_body_complete(lws* wsi);
  int on_writeable(lws* wsi);
  // The connection no longer carries HTTP (it closed or became a WebSocket).
  void forget(lws* wsi) { http_.erase(wsi); }
  // Answers an upgrade refused with `status`; what the library's callback
  // returns for it.
  int refuse_upgrade(lws* wsi, const HttpRequest& request, unsigned status);
  // Bodies that did not come in time are answered 408, and the
  // connection closes after it.
  void expire_slow_bodies();

  void log_request(const HttpRequest& r, unsigned status, std::string_view note);
  // Lines due from the login refusals held back.
  std::vector<std::string> refusals_due() { return refusals_.due(now()); }

 private:
  int64_t now() const { return clock_.monotonic_ms(); }
  void log_login_refused(const HttpRequest& r, unsigned status, std::string_view note);
  int answer(lws* wsi, HttpExchange& ex, HttpAnswer a);
  bool write_head(lws* wsi, HttpExchange& ex, const HttpAnswer& a);

  const WebSettings& settings_;
  WebRoutes& routes_;
  const Clock& clock_;
  const RequestLog& log_;
  std::function<void(const std::vector<std::string>&)> end_consoles_;
  std::map<lws*, HttpExchange> http_;
  PollLog polls_;
  RefusalLog refusals_;
};

}  // namespace yakka
