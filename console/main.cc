// yakkacon, the sysop's console for running doors: lists them, attaches to
// one (or watches it), or waits for the next page on any node.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line_options.h"
#include "common/environment.h"
#include "console/attach.h"
#include "console/command_line.h"
#include "console/door_list.h"
#include "console/wait_for_page.h"

// Each action's result becomes the exit status: the list and the wait return their own, a failed
// attach gives 1.
int main(int argc, char** argv) {
  const yakka::Environment env = yakka::Environment::FromProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const yakka::ConsoleRequest request = yakka::ParseConsoleCommandLine(args);
  switch (request.action) {
    case yakka::ConsoleRequest::Action::kHelp:
      // A command line that could not be taken also arrives as kHelp, with `error` set; plain help
      // leaves it empty and exits with 0.
      if (!request.error.empty()) return yakka::UsageError("yakkacon", request.error, yakka::ConsoleUsage());
      std::printf("%s", yakka::ConsoleUsage());
      return 0;
    case yakka::ConsoleRequest::Action::kVersion: std::fputs(yakka::VersionLine("yakkacon").c_str(), stdout); return 0;
    case yakka::ConsoleRequest::Action::kList: return yakka::ListDoors(env);
    case yakka::ConsoleRequest::Action::kWait: return yakka::WaitForPages(env);
    case yakka::ConsoleRequest::Action::kAttach: {
      std::string message;
      const yakka::AttachEnd end = yakka::AttachToNode(env, request.node, request.watch, message);
      // Only kFailed goes to standard error with status 1; the other ends print their message on
      // standard output and count as success.
      if (end == yakka::AttachEnd::kFailed) {
        std::fprintf(stderr, "yakkacon: %s\n", message.c_str());
        return 1;
      }
      std::printf("%s\n", message.c_str());
      return 0;
    }
  }
  // Reached only by an action outside the cases above, as each of them returns.
  return 0;
}
