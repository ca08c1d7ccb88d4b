/*
 * Builds the login page as one string, with an optional notice above the form. The input names
 * "user" and "password" are the keys WebRoutes::login looks up, so they must change together. The
 * stylesheet's URL carries kAssetVersion in the "v=" form that WebRoutes::answer compares before
 * marking a file cacheable.
 */
#include "web/login_page.h"

#include "web/http_routes.h"

namespace yakka {

// Each input character is replaced once, so the '&' of an entity just written is not escaped
// again. Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LoginPage(std::string_view notice) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>YAKKA consoles - log in</title>\n"
      "<link rel=\"icon\" href=\"/favicon.ico\">\n"
      "<link rel=\"stylesheet\" href=\"/yakkaweb.css?v=" + std::string(kAssetVersion) + "\"></head>\n"
      "<body class=\"login\"><main>\n<h1>YAKKA consoles</h1>\n";
  if (!notice.empty()) page += "<p id=\"notice\" role=\"alert\">" + HtmlEscape(notice) + "</p>\n";
  page +=
      "<form method=\"post\" action=\"/login\">\n"
      "<label>Name <input name=\"user\" id=\"user\" autocomplete=\"username\" required></label>\n"
      "<label>Password <input name=\"password\" id=\"password\" type=\"password\" "
      "autocomplete=\"current-password\" required></label>\n"
      "<button type=\"submit\" id=\"login\">Log in</button>\n"
      "</form></main></body></html>\n";
  return page;
}

}  // namespace yakka
