// Connections the HTTP library gives up on as HTTP (a method it does not
// know) come to the server as raw bytes: each is answered from its first
// line, once, logged as every request is, and closed after its answer.
#pragma once

#include <libwebsockets.h>

#include <map>
#include <string>
#include <string_view>

#include "web/http_exchanges.h"
#include "web/http_routes.h"

namespace yakka {

class UnparsedRequests {
 public:
  UnparsedRequests(const WebRoutes& routes, HttpExchanges& requests, bool tls)
      : routes_(routes), requests_(requests), tls_(tls) {}

  void on_bytes(lws* wsi, std::string_view bytes);
  // What the library's callback returns: the connection ends once the
  // answer is written.
  int on_writeable(lws* wsi);
  void forget(lws* wsi) { answers_.erase(wsi); }

 private:
  const WebRoutes& routes_;
  HttpExchanges& requests_;
  bool tls_;
  std::map<lws*, std::string> answers_;  // until written
};

}  // namespace yakka
