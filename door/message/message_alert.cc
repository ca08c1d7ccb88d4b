#include "door/message/message_alert.h"

#include <utility>
#include <vector>

#include "common/console/command_runner.h"
#include "common/screen/cp437.h"
#include "common/sharing/shared_console.h"
#include "door/output/event_log.h"

namespace yakka {

void StartMessageAlert(Terminal& terminal, const std::string& subject, int number, int board) {
  const DoorState& state = terminal.state();
  const std::string& command = state.run.message_alert;
  if (command.empty()) return;
  const DoorServices& services = terminal.services();
  const int node = services.shared_console != nullptr ? services.shared_console->node() : 0;
  const std::vector<std::pair<std::string, std::string>> variables = {
      {"YAKKA_NODE", node > 0 ? std::to_string(node) : ""},
      {"YAKKA_CALLER", Cp437ToUtf8(state.caller.full_name)},
      {"YAKKA_SUBJECT", Cp437ToUtf8(subject)},
      {"YAKKA_MESSAGE", std::to_string(number)},
      {"YAKKA_BOARD", std::to_string(board)},
  };
  const Files& files = *services.files;
  const std::string log_file = state.settings.log_file;
  const Clock& clock = *services.clock;
  StartDetached(command, variables, [&](const std::string& why) {
    WriteLogLine(files, log_file, clock, "Message alert failed: " + why);
  });
}

}  // namespace yakka
