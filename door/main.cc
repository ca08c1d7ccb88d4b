// YAKKA, the sysop-chat door. The host BBS starts it in the directory of the
// drop files, with RA naming its system directory. Every way out ends with
// the terminal restored and exit status 0: the host BBS never sees a
// failure, only the sysop does.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/command_line_options.h"
#include "common/console/console.h"
#include "common/console/headless_console.h"
#include "common/console/terminal_restore.h"
#include "common/environment.h"
#include "common/files/files.h"
#include "common/keyboard/keyboard_locks.h"
#include "common/sharing/shared_console.h"
#include "common/speaker/speaker.h"
#include "door/chat/capture.h"
#include "door/door_error.h"
#include "door/door_state.h"
#include "door/output/error_handler.h"
#include "door/output/event_log.h"
#include "door/output/node_status.h"
#include "door/paging/paging_flow.h"
#include "door/startup.h"
#include "door/startup_caller_terminal.h"
#include "door/output/terminal.h"

namespace {

constexpr const char* kDoorUsage =
    "usage: yakka [/F]\n"
    "       yakka --version | --help\n"
    "  The BBS starts the door in the node's directory, which holds EXITINFO.BBS\n"
    "  and DORINFO1.DEF; RA names the system directory (CONFIG.RA, YAKKA.CTL).\n"
    "  /F breaks in for a chat with the caller on line.\n";

// The door's run: start-up, then the paging flow, which always leaves
// through the normal finish. Every other way out is an exception: DoorEnd
// with its message, or a run-time error for the handler.
void RunDoor(const yakka::Environment& env, const std::string& command_line,
             yakka::DoorServices services, yakka::DoorState& state) {
  std::unique_ptr<yakka::Line> line = yakka::RunStartup(env, command_line, services, state);
  services.line = line.get();
  if (state.run.caller_on_terminal)
    yakka::WriteLogLine(*services.files, state.settings.log_file, *services.clock, yakka::kNoLocalConsoleLog);
  if (yakka::TerminalHangUpIsNotTheCallers(*line, services.console->tty_fd())) yakka::IgnoreTerminalHangUps();
  yakka::OfferConsoles(env, services, state);
  // The watch comes with the terminal, disabled until paging enables it.
  yakka::Terminal terminal(state, services);
  // Capture takes what is sent from the paging on, not only the chat.
  yakka::AttachCapture(terminal);
  yakka::RunPagingFlow(terminal);
}

}  // namespace

int main(int argc, char** argv) {
  if (yakka::AnswerHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc), "yakka", kDoorUsage)) return 0;
  const yakka::Environment env = yakka::Environment::FromProcess();
  const std::string command_line = yakka::CommandLineText(argc, argv);
  const yakka::SystemClock clock;
  const yakka::Files files{yakka::PathResolver(env)};
  // The local terminal (if any), shared with the consoles that attach. A
  // terminal that is the caller's line is never the sysop's.
  const bool caller_on_terminal = yakka::CallerIsOnDoorTerminal(env, files);
  auto console = std::make_unique<yakka::SharedConsole>(caller_on_terminal ? yakka::OpenConsoleOffTerminal()
                                                                           : yakka::OpenConsole());
  std::unique_ptr<yakka::KeyboardLocks> locks =
      yakka::OpenKeyboardLocks(console->tty_fd(), env.get("YAKKA_LOCKS").value_or(""));
  std::unique_ptr<yakka::Speaker> speaker =
      yakka::OpenSpeaker(env.get("YAKKA_SPEAKER").value_or(""), console->tty_fd(), clock);

  yakka::DoorServices services;
  services.console = console.get();
  services.shared_console = console.get();
  services.clock = &clock;
  services.files = &files;
  services.locks = locks.get();
  services.speaker = speaker.get();
  console->show_locks_from(locks.get());
  yakka::DoorState state;
  state.run.caller_on_terminal = caller_on_terminal;

  // The run-time error handler is armed from here to the end.
  std::string farewell;
  try {
    RunDoor(env, command_line, services, state);
  } catch (const yakka::DoorEnd& end) {
    farewell = end.message;  // already on the local screen
  } catch (const std::exception& error) {
    farewell = yakka::ShowRunTimeError(*console, yakka::ErrorNumberFor(error));
  }
  if (speaker) speaker->silence();
  console->close(farewell);
  return 0;
}
