// The process environment as the programs read it: the strings in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yakka {

struct Environment {
  std::vector<std::string> strings;  // "NAME=value", in order

  static Environment FromProcess();
  // The value of NAME (exact name), if set.
  std::optional<std::string> get(std::string_view name) const;
};

// The command line after the program name, words joined by blanks.
std::string CommandLineText(int argc, char** argv);

}  // namespace yakka
