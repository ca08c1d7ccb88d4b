/*
 * Reads what libwebsockets has parsed of a request into an HttpRequest of plain strings, and holds
 * the fixed security headers for the answers. ReadRequest gathers method, path, query, peer and
 * the needed headers through small helpers that copy each text out of the library.
 */
#include "web/lws_request.h"

#include "web/http_fields.h"

namespace yakka {

// The names include their colon, so SecurityHeaderLines adds just a space and the value.
const NamedHeader kSecurityHeaders[4] = {
    {"Content-Security-Policy:",
     "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
     "connect-src 'self'; frame-ancestors 'none'; form-action 'self'; base-uri 'none'"},
    {"X-Content-Type-Options:", "nosniff"},
    {"X-Frame-Options:", "DENY"},
    {"Referrer-Policy:", "same-origin"},
};
// One year in seconds. Kept apart because browsers heed it over HTTPS alone.
const NamedHeader kTlsOnlyHeader = {"Strict-Transport-Security:", "max-age=31536000"};

std::string SecurityHeaderLines(bool tls) {
  std::string lines;
  for (const NamedHeader& h : kSecurityHeaders) lines += h.name + std::string(" ") + h.value + "\r\n";
  if (tls) lines += kTlsOnlyHeader.name + std::string(" ") + kTlsOnlyHeader.value + "\r\n";
  return lines;
}

namespace {

std::string Header(lws* wsi, lws_token_indexes token) {
  int length = lws_hdr_total_length(wsi, token);
  if (length <= 0 || static_cast<unsigned>(length) > kHeadBufferBytes) return {};
  // One byte more for the NUL that the library writes; the resize below cuts it off again.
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
    // Splits at the first '=', so "q=a=b" becomes "q=a%3Db". A field without one, such as "ended",
    // is encoded whole and stays as it is, which the exact comparison in WebRoutes::answer needs.
    const size_t eq = field.find('=');
    if (!query.empty()) query += '&';
    query += UrlEncode(std::string_view(field).substr(0, eq));
    if (eq != std::string::npos) query += "=" + UrlEncode(std::string_view(field).substr(eq + 1));
  }
  return query;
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
  // The path stays empty; check_head answers such a method with 405.
  return "UNKNOWN";
}

}  // namespace

std::string PeerAddress(lws* wsi) {
  char name[128] = "";
  lws_get_peer_simple(wsi, name, sizeof name);
  return name;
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
  // Adds up the lengths the library reports, not the copied strings, so a header that Header gave
  // back as empty for its size still counts towards the limit.
  for (int t = 0; t < WSI_TOKEN_COUNT; ++t) {
    int n = lws_hdr_total_length(wsi, static_cast<lws_token_indexes>(t));
    if (n > 0) r.header_bytes += static_cast<size_t>(n);
  }
  return r;
}


}  // namespace yakka
