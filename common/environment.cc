/*
 * Copies the process environment into an ordered list of strings, finds a value there by linear
 * search, and joins command-line words into one text.
 */
#include "common/environment.h"

#include <unistd.h>

namespace yakka {

Environment Environment::FromProcess() {
  Environment env;
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) env.strings.emplace_back(*p);
  return env;
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const std::string& s : strings) {
    // The size test comes first, so that s[name.size()] is in range; for the name X, "XY=1" fails
    // at index 1.
    if (s.size() > name.size() && s[name.size()] == '=' && std::string_view(s).substr(0, name.size()) == name) {
      return s.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::string CommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

}  // namespace yakka
