// The login page, made by the server so that it can say why a login
// failed. It holds no script; the form posts to /login.
#pragma once

#include <string>
#include <string_view>

namespace yakka {

// `notice` is one of the server's own texts, escaped all the same.
std::string LoginPage(std::string_view notice);
std::string HtmlEscape(std::string_view text);

}  // namespace yakka
