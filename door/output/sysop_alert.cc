/*
 * Starts the sysop's command detached, handing it the node number and the given values as
 * variables, and logs a failure when one is reported.
 */
#include "door/output/sysop_alert.h"

#include "common/console/command_runner.h"
#include "common/sharing/shared_console.h"
#include "common/history/event_log.h"

namespace yakka {

void StartSysopAlert(Terminal& terminal, const std::string& command, const std::string& what,
                     const AlertValues& values) {
  // An empty command starts nothing and logs nothing.
  if (command.empty()) return;
  const DoorServices& services = terminal.services();
  const int node = services.shared_console != nullptr ? services.shared_console->node() : 0;
  // The node comes first, with an empty value when there is no shared console or its node is not
  // positive.
  AlertValues variables = {{"YAKKA_NODE", node > 0 ? std::to_string(node) : ""}};
  variables.insert(variables.end(), values.begin(), values.end());
  const Files& files = *services.files;
  const std::string log_file = terminal.state().settings.log_file;
  const Clock& clock = *services.clock;
  StartDetached(command, variables, [&](const std::string& why) {
    WriteLogLine(files, log_file, clock, what + " failed: " + why);
  });
}

}  // namespace yakka
