// ALT-I and ALT-K: a window on the local screen only, until the sysop
// presses a key. The caller's input waits meanwhile.
#include "door/chat/local_windows.h"

#include "door/chat/help_screen.h"
#include "door/output/screen_save.h"
#include "door/chat/sysop_actions.h"
#include "door/paging/user_info_window.h"

namespace yakka {
namespace {

ChatStep ShowLocally(Terminal& terminal, ChatSession& session, void (*draw)(Terminal&)) {
  CloseLine(terminal, session);
  if (!session.split_screen()) {
    session.line.clear();
    SendSystemLine(terminal, "One moment please...");
  }
  // Saved after the message, so the local cursor comes back where the
  // caller's stands and both screens go on alike.
  Console& console = terminal.console();
  const SavedScreen saved = SaveScreen(console.screen());
  draw(terminal);
  terminal.present();
  terminal.wait_local_key();
  RestoreScreen(console.screen(), saved);
  terminal.present();
  return ChatStep::kGoOn;
}

}  // namespace

ChatStep ShowCallerInfo(Terminal& terminal, ChatSession& session) {
  return ShowLocally(terminal, session, DrawUserInfoWindow);
}

ChatStep ShowHelp(Terminal& terminal, ChatSession& session) {
  return ShowLocally(terminal, session, DrawHelpScreen);
}

}  // namespace yakka
