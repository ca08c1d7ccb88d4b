#include "door/chat/function_keys.h"

#include <string>
#include <string_view>

#include "common/console/command_runner.h"
#include "common/screen/cp437.h"
#include "common/console/handed_over_terminal.h"
#include "door/chat/abbreviations.h"
#include "common/history/event_log.h"
#include "common/host/exitinfo.h"
#include "door/caller_record.h"
#include "door/chat/fkey_command.h"
#include "door/run_values.h"
#include "door/output/screen_save.h"
#include "door/chat/split_screen.h"
#include "door/door_error.h"
#include "door/line/line.h"

namespace yakka {
namespace {

constexpr int kAnswerLength = 60;
constexpr const char* kBright = "\x1b[0;1;37;40m";  // 15 on 0
constexpr const char* kNormal = "\x1b[0;37;40m";    // 7 on 0
constexpr const char* kClear = "\x1b[2J\x1b[H";
constexpr const char* kPressKey = "Press a key to continue...";

// The door hands the terminal over itself and takes it back only once the
// sysop has read the program's output and pressed a key.
class StaysHandedOver : public TerminalHandOver {
 public:
  explicit StaysHandedOver(TerminalHandOver& console) : console_(console) {}
  void suspend() override {}
  void resume() override {}
  // The program runs where the console handed its terminal: a pty of an
  // attached console, when that is whose key asked for it.
  int program_terminal() const override { return console_.program_terminal(); }
  std::vector<std::pair<std::string, std::string>> program_environment() const override {
    return console_.program_environment();
  }
  void serve_while_handed_over(int wake_fd, int timeout_ms) override {
    console_.serve_while_handed_over(wake_fd, timeout_ms);
  }
  bool stop_requested() const override { return console_.stop_requested(); }

 private:
  TerminalHandOver& console_;
};

// Asks for the *V parameter on both sides; the caller may answer it.
void AskParameter(Terminal& terminal, FkeyCommand& command) {
  if (!command.contains('V')) return;
  terminal.send(terminal.colour(10, 0) + terminal.state().bbs.sysop_first_name +
                ", give *V Parameter: " + terminal.colour(14, 0));
  std::string line;
  const std::string answer = terminal.read_line(line, kAnswerLength);
  // An empty answer leaves *V in the command, as the program may expect.
  // Outside the sysop's quotes its words are the program's arguments, as a
  // name's are.
  if (!answer.empty()) command.put('V', answer, FkeyCommand::Words::kAtBlanks);
}

// The command on the sysop's terminal, with the drop file written before
// and read again after it. The local screen comes back as it was.
void Execute(Terminal& terminal, const FkeyCommand& fkey) {
  DoorState& state = terminal.state();
  const DoorServices& services = terminal.services();
  Console& console = terminal.console();

  const std::string command = fkey.logged_text();
  const FkeyCommand::ShellLine shell = fkey.shell_line();
  const SavedScreen saved = SaveScreen(console.screen());
  const std::string header = std::string(kBright) + kClear + "Executing: " + kNormal;
  console.write(header + command + kLineEnd + kLineEnd);
  terminal.flush();  // the caller has the notice before the program runs
  console.suspend();
  // The program writes on the terminal itself, not in the cell buffer.
  const int tty = console.tty_fd();
  WriteOnHandedOverTerminal(tty, header + Cp437ToUtf8(command) + kLineEnd + kLineEnd);

  WriteBackExitInfo(*services.files, state.caller);
  StaysHandedOver handed_over(console);
  {
    LineHandedOver line(terminal.services().line);
    RunCommand(handed_over, shell.script, shell.arguments);  // a failing command shows its own complaint
  }
  TakeCallerRecord(state, RereadExitInfo(*services.files, state.caller));
  BuildAbbreviationTable(state, *services.files, *services.clock);

  // The terminal says where the program left the cursor: the prompt comes
  // after one empty line below the program's last line, answer or not.
  const HandedOverCursor cursor = CursorOnHandedOverTerminal(tty);
  WriteOnHandedOverTerminal(tty, LineStartAfterProgram(tty, cursor) + kBright + kLineEnd + kPressKey);
  console.write(std::string(kBright) + (console.screen().cursor_col() != 1 ? kLineEnd : "") +
                kLineEnd + kPressKey);
  try {
    // A key typed while the program ran, and not read by it, is this key.
    if (!cursor.key_typed)
      WaitKeyOnHandedOverTerminal(tty, [&terminal, &console] {
        terminal.run_watch_if_due();
        console.serve_while_handed_over(-1, 0);  // the other consoles are answered meanwhile
      });
  } catch (const DoorEnd&) {
    // The end is told on a cleared screen, not over the program's output.
    WriteOnHandedOverTerminal(tty, std::string(kNormal) + kClear);
    throw;
  }

  // Back in the buffer before the console shows it again.
  RestoreScreen(console.screen(), saved);
  console.resume();
  // A position report that comes after all is the terminal's, not a key.
  if (CursorReportOutstanding(tty)) console.expect_cursor_report();
}

}  // namespace

void RunFunctionKey(Terminal& terminal, ChatSession& session, int number) {
  DoorState& state = terminal.state();
  if (number < 1 || number > DoorSettings::kFunctionKeys) return;
  const std::string text = state.settings.fkey_commands[static_cast<size_t>(number - 1)];
  if (text.empty()) return;

  CloseLine(terminal, session);
  session.line.clear();
  if (session.split_screen()) ClearSplitScreen(terminal, session);

  if (text[0] == '@') {
    terminal.show_display_file(std::string_view(text).substr(1));
  } else {
    FkeyCommand command = FkeyCommandFor(text, state);
    AskParameter(terminal, command);
    const DoorServices& services = terminal.services();
    WriteLogLine(*services.files, state.settings.log_file, *services.clock,
                 kExecutingLogText + command.logged_text());
    SendSystemLine(terminal, state.bbs.fkey_notice);
    Execute(terminal, command);
    // The command may have changed the caller's time.
    terminal.draw_status_bar();
  }
  if (session.split_screen()) SetUpSplitScreen(terminal, session);
}

}  // namespace yakka
