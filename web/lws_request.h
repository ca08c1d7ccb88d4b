// What the HTTP library hands the server of a request, read into the
// routes' own record, and the headers every answer carries.
#pragma once

#include <libwebsockets.h>

#include <string>

#include "web/http_routes.h"

namespace yakka {

// The library's room for one request's head. Each header and the path
// are cut a little past what is taken, so however long one of them is
// the head still fits and is answered 431 or 414 rather than cut off.
constexpr unsigned kHeadBufferBytes = 128 * 1024;
constexpr unsigned short kTokenCutBytes = kMaxHeaderBytes + 1;
static_assert(kTokenCutBytes > kMaxPathBytes);

// Headers on every answer: scripts only from the page's own files, never
// framed, no referrer to other sites (a form post still names its
// origin). The library adds them to each answer it writes, its own
// refusals among them.
struct NamedHeader {
  const char* name;
  const char* value;
};
extern const NamedHeader kSecurityHeaders[4];
// Served over TLS, browsers are told to come back over TLS only.
extern const NamedHeader kTlsOnlyHeader;
inline constexpr const char* kNoStore = "Cache-Control: no-store\r\n";
// A file whose URL names its version never changes.
inline constexpr const char* kKeep = "Cache-Control: private, max-age=31536000, immutable\r\n";

// The security headers as whole lines, for answers written as bytes.
std::string SecurityHeaderLines(bool tls);

std::string PeerAddress(lws* wsi);
HttpRequest ReadRequest(lws* wsi);

}  // namespace yakka
