/*
 * Walks the environment strings in order and returns the first non-blank RA value, with a
 * separator at its end. An empty string stops the search, while an RA with a blank value is passed
 * over.
 */
#include "common/files/system_directory.h"

#include <string_view>

namespace yakka {

namespace {

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDosPath(std::string_view v) {
  // The drive letter alone decides, so "C:" gets a backslash even though it holds none.
  bool drive = v.size() >= 2 && v[1] == ':' && Upper(v[0]) >= 'A' && Upper(v[0]) <= 'Z';
  return drive || v.find('\\') != std::string_view::npos;
}

}  // namespace

std::string FindSystemDirectory(const Environment& env) {
  for (const std::string& raw : env.strings) {
    if (raw.empty()) break;  // the end of a DOS environment block
    std::string_view s = Trim(raw);
    if (s.size() < 2 || Upper(s[0]) != 'R' || Upper(s[1]) != 'A') continue;
    std::string_view rest = TrimLeft(s.substr(2));
    // Rejects longer names: "RAM=x" leaves "M=x" here, which does not begin with "=".
    if (rest.empty() || rest.front() != '=') continue;
    std::string_view value = TrimLeft(rest.substr(1));
    // An empty RA= names no directory; DOS could not even hold one.
    if (value.empty()) continue;
    std::string dir(value);
    if (dir.back() != '\\' && dir.back() != '/') dir += IsDosPath(value) ? '\\' : '/';
    return dir;
  }
  return {};
}

}  // namespace yakka
