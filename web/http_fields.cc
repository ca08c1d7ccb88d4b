/*
 * Takes apart the text fields of HTTP requests and decides whether an Origin or Host header is
 * acceptable. The functions keep no state and return copies, so a result outlives the buffer it
 * was read from. The parsers are lenient, skipping or passing through what is malformed, while the
 * two checks refuse whatever they cannot read. HostAllowed judges only what HostOfAuthority has
 * cut down and lower-cased, and ParseForm splits a body before UrlDecode touches its parts.
 */
#include "web/http_fields.h"

#include <arpa/inet.h>

#include <cctype>

namespace yakka {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns -1 for anything but a hex digit; UrlDecode tests for that before it calculates.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: std::tolower is undefined for the negative values a plain char can have.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The first cookie of the name wins, and the name is compared with case. A cookie that is there
// but empty gives an empty string, a missing one nullopt.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    size_t end = header.find(';');
    std::string_view pair = TrimBlanks(header.substr(0, end));
    header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    if (TrimBlanks(pair.substr(0, eq)) == name) {
      // Cut at the first equals sign only, so a value may hold more of them: a=b=c gives b=c.
      std::string_view value = TrimBlanks(pair.substr(eq + 1));
      // Two characters at least, or a lone quote would count as both the opening and the closing
      // one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value);
    }
  }
  return std::nullopt;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that a byte such as 0xE9 gives the indexes 14 and 9, "%E9", and not a negative
    // one.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// One pass, so decoded text is not decoded again: "%2541" gives "%41". A percent sign without two
// hex digits after it stays as it is.
std::string UrlDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::map<std::string, std::string> ParseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    size_t end = body.find('&');
    std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    // Decoding comes after the split, so an escaped & or = belongs to the text. A pair without an
    // equals sign is a name with an empty value.
    std::string name = UrlDecode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
    // The last of several fields with one name wins.
    fields[name] = value;
  }
  return fields;
}

bool OriginAllowed(std::string_view origin, std::string_view own_scheme, std::string_view host,
                   const std::vector<std::string>& extra_origins) {
  if (origin.empty()) return false;
  for (const std::string& allowed : extra_origins) {
    // Compared whole, so an extra origin has to be given with its scheme, and its port if it has
    // one.
    if (EqualNoCase(origin, allowed)) return true;
  }
  const std::string prefix = std::string(own_scheme) + "://";
  // "null" from a sandboxed frame or a file, another scheme, anything odd.
  if (origin.size() <= prefix.size() || !EqualNoCase(origin.substr(0, prefix.size()), prefix)) {
    return false;
  }
  // What follows the scheme must equal the Host header, port included: door.example:8443 does not
  // match door.example.
  return !host.empty() && EqualNoCase(origin.substr(prefix.size()), host);
}

// Gives the host in lower case without port or brackets, "[::1]:8080" becoming "::1", and an empty
// string for anything malformed.
std::string HostOfAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return {};
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && !port.starts_with(':')) return {};
  } else if (size_t colon = host.find(':'); colon != std::string_view::npos) {
    // An IPv6 address without brackets is refused: "::1" is cut at its first colon, which leaves
    // no host.
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    // A colon with nothing after it is refused. The port is checked for form only, then dropped.
    if (port.empty() || port.size() > 5) return {};
    for (char c : port) {
      if (c < '0' || c > '9') return {};
    }
  }
  if (host.empty()) return {};
  std::string out;
  for (char c : host) {
    // A colon can only come from inside brackets here, as the other branch cut the host at its
    // first one.
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_';
    if (!ok) return {};
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool HostAllowed(std::string_view host_header, const HostNames& allowed) {
  const std::string host = HostOfAuthority(host_header);
  if (host.empty()) return false;
  in6_addr v6{};
  in_addr v4{};
  const bool literal = ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
                       ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
  // Listening on every address accepts any literal address; otherwise it must be the listen
  // address, spelled the same way.
  const std::string& listen = allowed.listen_address;
  // An address cannot be rebound; a name can.
  if (literal && (listen == "0.0.0.0" || listen == "::" || EqualNoCase(host, listen))) return true;
  // The name localhost counts only while the server listens on a loopback address, unless it is
  // among the allowed names.
  if (host == "localhost" && (listen == "127.0.0.1" || listen == "::1")) return true;
  for (const std::string& name : allowed.names) {
    if (EqualNoCase(host, name)) return true;
  }
  return false;
}

}  // namespace yakka
