// The parts of HTTP requests yakkaweb reads itself: the session cookie, the
// login form, the Origin of a WebSocket or a form and the Host they name. Pure functions of the
// header texts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yakka {

// The value of cookie `name` in a Cookie header ("a=1; b=2").
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

// application/x-www-form-urlencoded fields; a later repeat of a name wins.
// Malformed escapes are kept as they are.
std::map<std::string, std::string> ParseForm(std::string_view body);
std::string UrlDecode(std::string_view text);
// Every byte but letters, digits and "-._~" as %XX, so UrlDecode gives the
// text back whole.
std::string UrlEncode(std::string_view text);

// The page's own origin: the Origin header is the page's scheme (as the
// browser sees it: "https" behind a TLS proxy) and the Host header's host
// and port, or an origin the sysop named. A missing Origin is refused:
// browsers always send one with a WebSocket and a form post.
bool OriginAllowed(std::string_view origin, std::string_view own_scheme, std::string_view host,
                   const std::vector<std::string>& extra_origins);

// The names this server answers to. A Host header naming anything else is
// a page of another name that resolves here (DNS rebinding), and refused.
struct HostNames {
  std::string listen_address;  // an IP literal; a wildcard takes any IP literal
  std::vector<std::string> names;  // --host names and the hosts of --origin
};
// The host of "host", "host:port" or "[v6]:port"; empty when malformed.
std::string HostOfAuthority(std::string_view authority);
bool HostAllowed(std::string_view host_header, const HostNames& allowed);

}  // namespace yakka
