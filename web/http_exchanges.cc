#include "web/http_exchanges.h"

#include <sys/stat.h>

#include <cstring>

#include "web/lws_request.h"

namespace yakka {

void HttpExchanges::log_request(const HttpRequest& r, unsigned status, std::string_view note) {
  std::string line = "Web " + LogValue(r.peer, 60) + " " + LogValue(r.method, 16) + " " +
                     LogValue(r.path) + " " + std::to_string(status);
  if (!note.empty()) line += " " + std::string(note);
  if (PollLog::IsPoll(r.method, r.path)) {
    const std::optional<std::string> kept = polls_.pass(r.peer, std::to_string(status) + " " + std::string(note),
                                                       line, now());
    if (kept) log_.write(*kept);
    return;
  }
  log_.write(line);
}

void HttpExchanges::log_login_refused(const HttpRequest& r, unsigned status, std::string_view note) {
  const std::string line = "Web " + LogValue(r.peer, 60) + " " + LogValue(r.method, 16) + " " +
                           LogValue(r.path) + " " + std::to_string(status) + " " + std::string(note);
  if (std::optional<std::string> kept = refusals_.pass(r.peer, line, now())) log_.write(*kept);
}

int HttpExchanges::on_http(lws* wsi) {
  HttpExchange& ex = http_[wsi];
  ex = HttpExchange{};
  ex.request = ReadRequest(wsi);
  if (std::optional<HttpAnswer> refused = routes_.check_head(ex.request)) {
    return answer(wsi, ex, std::move(*refused));
  }
  // The length was checked: any digit but 0 in it means a body to wait for.
  if (ex.request.method == "POST" &&
      ex.request.content_length.find_first_not_of("0, \t") != std::string::npos) {
    ex.body_due = true;
    ex.body_deadline_ms = now() + kBodyTimeLimitMs;
    return 0;
  }
  return answer(wsi, ex, routes_.answer(ex.request, now()));
}

int HttpExchanges::on_body(lws* wsi, const char* in, size_t len) {
  HttpExchange& ex = http_[wsi];
  if (!ex.body_due) return 0;
  // The length was checked against the limit and the library sends no
  // more than it; the cap holds all the same.
  if (ex.request.body.size() + len <= kMaxFormBytes + 1) ex.request.body.append(in, len);
  return 0;
}

int HttpExchanges::on_body_complete(lws* wsi) {
  HttpExchange& ex = http_[wsi];
  if (!ex.body_due) return 0;
  ex.body_due = false;
  ex.body_read = true;
  return answer(wsi, ex, routes_.answer(ex.request, now()));
}

// Logs the answer and sends it: a file of the page's assets through the
// library, anything else from memory.
int HttpExchanges::answer(lws* wsi, HttpExchange& ex, HttpAnswer a) {
  if (ex.answered) return -1;
  ex.answered = true;
  if (a.login_refused) {
    log_login_refused(ex.request, a.status, a.log_note);
  } else {
    log_request(ex.request, a.status, a.log_note);
  }
  if (!a.ended_sessions.empty()) end_consoles_(a.ended_sessions);
  if (!a.asset_file.empty() && !a.head_only) {
    std::string file = settings_.assets_dir + "/" + a.asset_file;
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
bool HttpExchanges::write_head(lws* wsi, HttpExchange& ex, const HttpAnswer& a) {
  std::string body = a.body;
  std::string type = a.content_type;
  size_t length = body.size();
  if (!a.asset_file.empty()) {
    // HEAD of a file: its length, no body.
    struct stat st{};
    std::string file = settings_.assets_dir + "/" + a.asset_file;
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

int HttpExchanges::on_writeable(lws* wsi) {
  auto it = http_.find(wsi);
  if (it == http_.end()) return 0;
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

// Bodies that did not come in time are answered 408, and the
// connection closes after it.
void HttpExchanges::expire_slow_bodies() {
  for (auto& [wsi, ex] : http_) {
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

int HttpExchanges::refuse_upgrade(lws* wsi, const HttpRequest& request, unsigned status) {
  HttpExchange& ex = http_[wsi];
  ex = HttpExchange{};
  ex.request = request;
  ex.answered = true;
  HttpAnswer a;
  a.status = status;
  if (!write_head(wsi, ex, a)) return -1;
  return 1;
}

}  // namespace yakka
