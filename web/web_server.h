// yakkaweb's server: one libwebsockets event loop serving the login, the
// page and its assets over HTTP, and the consoles over a WebSocket at /ws.
// Each browser attached to a node holds its own console on that door, so
// any number of browsers can watch one node.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "common/clock.h"
#include "web/accounts.h"
#include "web/door_link.h"
#include "web/request_log.h"
#include "web/web_settings.h"

namespace yakka {

class ReadingApi;

class WebServer {
 public:
  WebServer(WebSettings settings, AccountList accounts, DoorDirectory& doors,
            const Clock& clock, const RequestLog& log);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Answers the Messages and History views' requests (/api/...) with `api`.
  void serve_reading(ReadingApi& api);

  // Binds the listening socket; false with `error` when it cannot.
  bool start(std::string* error);
  // The port taken (useful after asking for port 0).
  int port() const;
  // Serves until `stop` becomes non-zero (set by a signal handler).
  void run(const volatile std::sig_atomic_t& stop);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace yakka
