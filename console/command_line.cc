/*
 * Turns yakkacon's argument words into one ConsoleRequest and holds the usage text. The parser
 * walks the words once, noting options and at most one node, and weighs them against each other
 * only after the loop, so --watch may stand before or after its node. A refusal comes back as a
 * help request with its error set; nothing is printed here.
 */
#include "console/command_line.h"

#include "common/command_line_options.h"
#include "common/sharing/console_socket.h"

namespace yakka {
namespace {

// 0 means refused, so node 0 cannot be named. At most five digits are read, which keeps the sum at
// 99999 or less before the range check: "007" gives 7, "+7" and "000007" give 0.
int NodeNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  int node = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  return node <= kMaxConsoleNode ? node : 0;
}

ConsoleRequest Refuse(std::string error) {
  ConsoleRequest request;
  request.action = ConsoleRequest::Action::kHelp;
  request.error = std::move(error);
  return request;
}

}  // namespace

ConsoleRequest ParseConsoleCommandLine(const std::vector<std::string>& words) {
  // --watch=NODE as well as --watch NODE.
  const std::vector<std::string> args = SplitOptionValues(words, {"--watch"});
  ConsoleRequest request;
  bool wait = false;
  std::string node_text;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && (arg == "--help" || arg == "-h")) {
      request.action = ConsoleRequest::Action::kHelp;
      return request;
    }
    if (options && arg == "--version") {
      request.action = ConsoleRequest::Action::kVersion;
      return request;
    }
    if (options && arg == "--") {
      // From here a leading dash no longer marks an option: "-- -5" takes "-5" as the node text,
      // which NodeNumber then refuses.
      options = false;
    } else if (options && arg == "--watch") {
      request.watch = true;
    } else if (options && arg == "--wait") {
      wait = true;
    } else if (options && !arg.empty() && arg[0] == '-') {
      return Refuse(UnknownOption(arg));
    } else if (!node_text.empty()) {
      return Refuse("one node at a time");
    } else {
      node_text = arg;
    }
  }
  if (wait) {
    // --watch together with --wait is accepted, and the request keeps its watch flag.
    if (!node_text.empty()) return Refuse("--wait takes no node: it waits on every node");
    request.action = ConsoleRequest::Action::kWait;
    return request;
  }
  if (node_text.empty()) {
    if (request.watch) return Refuse("--watch needs a node");
    return request;
  }
  request.node = NodeNumber(node_text);
  if (request.node == 0) return Refuse("not a node number: " + node_text);
  request.action = ConsoleRequest::Action::kAttach;
  return request;
}

const char* ConsoleUsage() {
  return "usage: yakkacon              list the running doors\n"
         "       yakkacon NODE         attach to the door on NODE as its sysop console\n"
         "       yakkacon --watch NODE attach without a keyboard\n"
         "       yakkacon --wait       wait for the next page on any node, ring and attach\n"
         "       yakkacon --version | --help\n"
         "Ctrl-] detaches and leaves the door running.\n";
}

}  // namespace yakka
