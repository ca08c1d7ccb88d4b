// The command line of yakkacon: nothing lists the doors, a node number
// attaches to it, --watch attaches without a keyboard, --wait waits for the
// next page.
#pragma once

#include <string>
#include <vector>

namespace yakka {

struct ConsoleRequest {
  enum class Action { kList, kAttach, kWait, kHelp, kVersion };
  Action action = Action::kList;
  int node = 0;
  bool watch = false;  // --watch: the screen only, no keys sent
  std::string error;   // set when the line makes no sense; action is kHelp then
};

ConsoleRequest ParseConsoleCommandLine(const std::vector<std::string>& args);

// The usage text, for --help and errors.
const char* ConsoleUsage();

}  // namespace yakka
