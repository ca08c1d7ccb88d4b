/*
 * Connects the door to the sysop consoles: OfferConsoles starts serving them and logs the outcome
 * where it matters, and ReportStage then publishes what the node is doing. Both work through the
 * shared console in the services and leave it alone when that pointer is null.
 */
#include "door/output/node_status.h"

#include "common/sharing/shared_console.h"
#include "common/history/event_log.h"
#include "door/run_values.h"

namespace yakka {

void OfferConsoles(const Environment& env, const DoorServices& services, DoorState& state) {
  // Set before the null check, so both alert values are filled in even without a shared console;
  // an unset variable becomes empty.
  state.run.page_alert = env.get("YAKKA_PAGE_ALERT").value_or("");
  state.run.message_alert = env.get("YAKKA_MESSAGE_ALERT").value_or("");
  if (services.shared_console == nullptr) return;
  std::string error;
  if (!services.shared_console->serve(env, std::string("YAKKA ") + kVersionText, error)) {
    WriteLogLine(*services.files, state.settings.log_file, *services.clock,
                 "No sysop console socket: " + error);
    // Neither a screen here nor a console anywhere: a yell would only keep
    // the caller waiting for nobody. Said now, not when the caller pages.
    if (!services.shared_console->has_local_screen()) {
      // Only set here, never cleared, and only when serving failed and there is no local screen
      // either.
      state.run.sysop_unreachable = true;
      WriteLogLine(*services.files, state.settings.log_file, *services.clock, kSysopUnreachableLog);
    }
  } else if (!services.shared_console->passed_over().empty())
    WriteLogLine(*services.files, state.settings.log_file, *services.clock,
                 "Sysop console socket " + services.shared_console->socket_path() + " (" +
                     services.shared_console->passed_over() + ")");
}

void ReportStage(Terminal& terminal, console_protocol::Stage stage, bool yelling) {
  SharedConsole* shared = terminal.services().shared_console;
  if (shared == nullptr) return;
  // The status is built anew from the state on each call, so a later change of name, city or
  // reason shows only after another report, and yelling falls back to false unless passed again.
  const DoorState& state = terminal.state();
  console_protocol::NodeStatus status;
  status.stage = stage;
  status.yelling = yelling;
  status.caller = state.caller.full_name;
  status.city = state.caller.city;
  status.reason = state.run.reason;
  shared->set_status(status);
}

}  // namespace yakka
