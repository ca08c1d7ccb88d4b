// The parts of HTTP requests yakkaweb reads itself: the session cookie, the
// login form and the Origin of a WebSocket or a form. Pure functions of the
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

// The page's own origin: the Origin header's host and port equal the Host
// header (the scheme may differ behind a TLS proxy), or the Origin is one
// the sysop named. A missing Origin is refused: browsers always send one
// with a WebSocket and a form post.
bool OriginAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& extra_origins);

}  // namespace yakka
