// YAKKA, the sysop-chat door. The host BBS starts it in the directory of the
// drop files, with RA naming its system directory. Every way out ends with
// the terminal restored and exit status 0: the host BBS never sees a
// failure, only the sysop does.
#include <signal.h>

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
#include "common/process_table.h"
#include "common/keyboard/keyboard_locks.h"
#include "common/sharing/shared_console.h"
#include "common/speaker/speaker.h"
#include "door/chat/capture.h"
#include "door/door_error.h"
#include "door/door_state.h"
#include "door/output/error_handler.h"
#include "common/history/event_log.h"
#include "door/output/node_status.h"
#include "door/paging/page_recorder.h"
#include "door/paging/paging_flow.h"
#include "door/startup.h"
#include "door/startup_caller_terminal.h"
#include "door/startup_sysop_terminal.h"
#include "door/output/terminal.h"

namespace {

// Written once when the door has no terminal at all (a host that runs doors
// from a daemon, its output a pipe): nobody sees the door's screen.
constexpr const char* kNoTerminalLog = "No local console: the door has no terminal; the sysop answers with yakkacon";

// The node the records name: the console socket's, else YAKKA_NODE's.
int NodeNumber(const yakka::Environment& env, const yakka::DoorServices& services) {
  if (services.shared_console != nullptr && services.shared_console->node() > 0) return services.shared_console->node();
  try {
    return std::stoi(env.get("YAKKA_NODE").value_or("0"));
  } catch (...) {
    return 0;
  }
}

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
  if (!state.run.no_local_console.empty())
    yakka::WriteLogLine(*services.files, state.settings.log_file, *services.clock, state.run.no_local_console);
  else if (services.console->tty_fd() < 0)
    yakka::WriteLogLine(*services.files, state.settings.log_file, *services.clock, kNoTerminalLog);
  if (yakka::TerminalHangUpIsNotTheCallers(*line, services.console->tty_fd())) yakka::IgnoreTerminalHangUps();
  yakka::OfferConsoles(env, services, state);
  yakka::PageRecorder recorder(state, *services.files, *services.clock, NodeNumber(env, services));
  services.recorder = &recorder;
  // The watch comes with the terminal, disabled until paging enables it.
  yakka::Terminal terminal(state, services);
  // Capture takes what is sent from the paging on, not only the chat.
  yakka::AttachCapture(terminal);
  try {
    yakka::RunPagingFlow(terminal);
  } catch (const yakka::DoorEnd& end) {
    // A lost carrier, or the hang-up signal the host sends as the caller
    // hangs up, is the caller's; other stop signals stop the door.
    const int sig = yakka::StopSignal();
    recorder.end(!end.message.empty() || sig == SIGHUP ? yakka::PageOutcome::kHungUp
                                                                   : yakka::PageOutcome::kStopped);
    throw;
  } catch (...) {
    recorder.end(yakka::PageOutcome::kNoOutcome);
    throw;
  }
  recorder.end(yakka::PageOutcome::kNoOutcome);
}

}  // namespace

int main(int argc, char** argv) {
  if (yakka::AnswerHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc), "yakka", kDoorUsage)) return 0;
  const yakka::Environment env = yakka::Environment::FromProcess();
  const std::string command_line = yakka::CommandLineText(argc, argv);
  const yakka::SystemClock clock;
  yakka::Files files{yakka::PathResolver(env)};
  // The log, the capture, the reason and the message hold callers' words.
  files.set_new_files(yakka::Files::NewFiles::kPrivate);
  // The local terminal (if any), shared with the consoles that attach. A
  // terminal that is the caller's line, or not known to be the sysop's, is
  // never the local console.
  const std::string no_local_console = yakka::NoLocalConsoleLog(env, files, yakka::ProcProcessTable());
  auto console = std::make_unique<yakka::SharedConsole>(no_local_console.empty() ? yakka::OpenConsole()
                                                                                 : yakka::OpenConsoleOffTerminal());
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
  state.run.no_local_console = no_local_console;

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
