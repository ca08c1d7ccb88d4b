// ALT-H and ALT-L: the door's farewell, the call dropped by lowering DTR,
// and back to the loop's caller for the finish.
#include "door/chat/hang_up.h"

#include <string>

#include "common/history/event_log.h"
#include "door/run_values.h"
#include "door/chat/sysop_actions.h"

namespace yakka {
namespace {

// Long enough for the caller to see the last screen at modem speeds.
constexpr int kFarewellDrainMs = 3000;

void Log(Terminal& terminal, const std::string& text) {
  const DoorServices& services = terminal.services();
  WriteLogLine(*services.files, terminal.state().settings.log_file, *services.clock, text);
}

void Farewell(Terminal& terminal, const char* display_file, const char* built_in) {
  if (terminal.show_display_file(display_file)) return;
  terminal.send(terminal.colour(15, 0) + "\f" + terminal.state().bbs.sysop_first_name + built_in +
                kLineEnd);
}

ChatStep DropCall(Terminal& terminal) {
  // Off first: the watch would take the dropped call for a lost carrier.
  terminal.disable_watch();
  const DoorState& state = terminal.state();
  Line* line = terminal.services().line;
  terminal.flush();
  if (!state.run.local_mode && line != nullptr) {
    line->wait_sent(kFarewellDrainMs);
    line->set_dtr(false);
  }
  return ChatStep::kEnded;
}

}  // namespace

ChatStep HangUp(Terminal& terminal, ChatSession&) {
  const DoorState& state = terminal.state();
  Log(terminal, state.bbs.sysop_name + " has terminated the connection with " +
                    state.caller.full_name);
  Farewell(terminal, "HANGUP!", " has disconnected this connection...");
  return DropCall(terminal);
}

ChatStep LockOut(Terminal& terminal, ChatSession& session) {
  const DoorState& state = terminal.state();
  if (!session.line.empty()) terminal.send(kLineEnd);
  session.line.clear();
  // The host BBS refuses every name in its trashcan.
  // On a line of its own, or a file without a final line end would
  // join the name to the last one and neither would be refused.
  terminal.services().files->append_line(state.run.system_directory + kTrashcanFile,
                                         state.caller.full_name, kLineEnd);
  Log(terminal, state.bbs.sysop_name + " has locked out " + state.caller.full_name);
  Farewell(terminal, "LOCKOUT!", " has locked you out of his system...");
  return DropCall(terminal);
}

}  // namespace yakka
