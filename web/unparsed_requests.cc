/*
 * Builds and logs the answer when bytes arrive, holds it per connection, and sends it once the
 * socket is writable.
 */
#include "web/unparsed_requests.h"

#include <cstring>
#include <vector>

#include "web/lws_request.h"
#include "web/raw_http.h"

namespace yakka {

void UnparsedRequests::on_bytes(lws* wsi, std::string_view bytes) {
  if (answers_.contains(wsi)) return;
  HttpRequest r = RequestFromRawHead(bytes);
  HttpAnswer a = RawRequestAnswer(routes_, r);
  r.peer = PeerAddress(wsi);
  // Set after the answer is chosen, so the placeholder reaches only the log.
  if (r.method.empty()) r.method = r.path = "-";
  requests_.log_request(r, a.status, a.log_note);
  answers_[wsi] = RawAnswerBytes(a, SecurityHeaderLines(tls_) + kNoStore);
  lws_callback_on_writable(wsi);
  // A peer that never takes the answer is dropped after five seconds.
  lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, 5);
}

int UnparsedRequests::on_writeable(lws* wsi) {
  auto it = answers_.find(wsi);
  if (it == answers_.end()) return 0;
  const std::string& bytes = it->second;
  std::vector<unsigned char> buf(LWS_PRE + bytes.size());
  std::memcpy(buf.data() + LWS_PRE, bytes.data(), bytes.size());
  (void)lws_write(wsi, buf.data() + LWS_PRE, bytes.size(), LWS_WRITE_RAW);
  // `bytes` refers into this entry, so it goes only after the write.
  answers_.erase(it);
  return -1;
}

}  // namespace yakka
