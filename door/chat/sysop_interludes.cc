// The sysop's interludes on the local screen: the shell, YAKKAEDT and the
// caller's minutes. The caller's input waits meanwhile.
#include "door/chat/sysop_interludes.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "common/console/command_runner.h"
#include "door/line/line.h"
#include "door/output/ansi_sequences.h"
#include "door/run_values.h"
#include "door/output/screen_save.h"
#include "door/chat/split_screen.h"
#include "door/chat/sysop_actions.h"

namespace yakka {
namespace {

constexpr const char* kLocalClear = "\x1b[0;1;37;40m\x1b[2J\x1b[H";

// The outside program runs on the terminal's own screen, not in the cell
// buffer, so the notice is written there once the terminal is handed over.
void HandOver(Console& console, const std::string& notice) {
  console.suspend();
  const int fd = console.tty_fd();
  if (fd < 0) return;
  const std::string text = std::string(kLocalClear) + notice;
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;  // a notice lost on a broken terminal changes nothing
}

template <typename Run>
void Interlude(Terminal& terminal, ChatSession& session, const std::string& message,
               const std::string& notice, Run run) {
  const DoorState& state = terminal.state();
  CloseLine(terminal, session);
  session.line.clear();
  if (session.split_screen()) ClearSplitScreen(terminal, session);
  SendSystemLine(terminal, message);

  Console& console = terminal.console();
  const SavedScreen saved = SaveScreen(console.screen());
  console.write(std::string(kLocalClear) + notice);
  terminal.flush();  // the caller has the message before the sysop leaves
  HandOver(console, notice);
  {
    LineHandedOver line(terminal.services().line);
    run(console);  // its outcome changes nothing here
  }
  console.resume();
  RestoreScreen(console.screen(), saved);
  terminal.draw_status_bar();

  if (session.split_screen()) {
    SetUpSplitScreen(terminal, session);
  } else {
    terminal.send(terminal.colour(7, 0));
    SendSystemLine(terminal, state.bbs.sysop_first_name + " has returned from DOS...");
  }
}

}  // namespace

ChatStep JumpToShell(Terminal& terminal, ChatSession& session) {
  Interlude(terminal, session,
            terminal.state().bbs.sysop_first_name + " has shelled to DOS, one moment please...",
            std::string("Type 'EXIT' to return...") + kLineEnd + kLineEnd,
            [](Console& console) { RunShell(console); });
  return ChatStep::kGoOn;
}

ChatStep EditUserConstants(Terminal& terminal, ChatSession& session) {
  Interlude(terminal, session, "One moment please...", "",
            [](Console& console) { RunCommand(console, kEditorProgram); });
  return ChatStep::kGoOn;
}

ChatStep GiveMinute(Terminal& terminal, ChatSession&) {
  CallerInfo& caller = terminal.state().caller;
  // The time total goes back into a 16-bit field of the drop file.
  if (caller.minutes_used > 0) {
    --caller.minutes_used;
  } else if (caller.time_total < INT16_MAX) {
    ++caller.time_total;
  }
  terminal.draw_status_bar();
  return ChatStep::kGoOn;
}

ChatStep TakeMinute(Terminal& terminal, ChatSession&) {
  CallerInfo& caller = terminal.state().caller;
  if (caller.time_total > caller.minutes_used && caller.minutes_used < INT16_MAX) {
    ++caller.minutes_used;
  }
  terminal.draw_status_bar();
  return ChatStep::kGoOn;
}

}  // namespace yakka
