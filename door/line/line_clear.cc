/*
 * Puts the ANSI clear and home behind each form feed; without ANSI or a form feed the text is
 * copied unchanged.
 */
#include "door/line/line_clear.h"

namespace yakka {

std::string WithAnsiClears(std::string_view text, bool ansi) {
  if (!ansi || text.find('\f') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2 * kAnsiClearAndHome.size());
  for (char c : text) {
    out += c;
    if (c == '\f') out += kAnsiClearAndHome;
  }
  return out;
}

}  // namespace yakka
