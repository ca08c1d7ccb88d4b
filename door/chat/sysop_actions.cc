/*
 * Carries out the sysop's keys that switch chat modes or wipe the screen, and each returns kGoOn
 * so the chat continues. The mode flags are reached through the session. In full-screen mode a
 * toggle first ends the half-typed line on screen, then empties it in the session, then prints its
 * notice on a fresh line. Split-screen has fixed windows, so there a toggle either does nothing,
 * flips its flag silently or redraws the screen.
 */
#include "door/chat/sysop_actions.h"

#include <string>

#include "door/chat/abbreviations.h"
#include "door/run_values.h"
#include "door/chat/split_screen.h"

namespace yakka {

// Must come before session.line is cleared, because an empty line sends nothing. It does not clear
// the line itself.
void CloseLine(Terminal& terminal, ChatSession& session) {
  if (!session.line.empty() && !session.split_screen()) terminal.send(kLineEnd);
}

// The system colour stays in force after the line; the next writer sets its own.
void SendSystemLine(Terminal& terminal, std::string_view text) {
  terminal.send(terminal.colour(terminal.state().settings.system_text) + std::string(text) +
                kLineEnd);
}

ChatStep ToggleAutoprompt(Terminal& terminal, ChatSession& session) {
  // The prompt belongs to the running text of full-screen mode.
  if (session.split_screen()) return ChatStep::kGoOn;
  CloseLine(terminal, session);
  session.line.clear();
  // Switching off is silent; only switching on prints a notice.
  if (session.autoprompt()) {
    session.autoprompt() = false;
  } else {
    session.autoprompt() = true;
    SendSystemLine(terminal, "[AUTOPROMPT ON]");
  }
  return ChatStep::kGoOn;
}

ChatStep ToggleAbbreviations(Terminal& terminal, ChatSession& session) {
  // In split-screen the notice would land inside a window, so the flag changes without one and the
  // typed line is kept.
  const bool full_screen = !session.split_screen();
  CloseLine(terminal, session);
  if (full_screen) session.line.clear();
  if (session.abbreviations()) {
    if (full_screen) SendSystemLine(terminal, "[ABBREVIATIONS OFF]");
    session.abbreviations() = false;
  } else {
    session.abbreviations() = true;
    if (full_screen) SendSystemLine(terminal, "[ABBREVIATIONS ON]");
    // Edits to YAKKA.ABV take effect here.
    BuildAbbreviationTable(session.state, *terminal.services().files,
                           *terminal.services().clock);
  }
  return ChatStep::kGoOn;
}

ChatStep ToggleCapture(Terminal& terminal, ChatSession& session) {
  const bool full_screen = !session.split_screen();
  CloseLine(terminal, session);
  if (full_screen) session.line.clear();
  // Only the flag changes here; no capture file is opened or closed.
  if (session.capture()) {
    if (full_screen) SendSystemLine(terminal, "[CAPTURE OFF]");
    session.capture() = false;
  } else {
    session.capture() = true;
    if (full_screen) SendSystemLine(terminal, "[CAPTURE ON]");
  }
  return ChatStep::kGoOn;
}

ChatStep ToggleAnsi(Terminal& terminal, ChatSession& session) {
  // Split-screen cannot do without its cursor moves.
  if (session.split_screen()) return ChatStep::kGoOn;
  CloseLine(terminal, session);
  session.line.clear();
  if (session.ansi()) {
    SendSystemLine(terminal, "[ANSI OFF]");  // still coloured: ANSI is on until now
    session.ansi() = false;
  } else {
    // Set before the notice, so that "[ANSI ON]" already goes out in colour.
    session.ansi() = true;
    SendSystemLine(terminal, "[ANSI ON]");
  }
  return ChatStep::kGoOn;
}

// Three cases: leaving split-screen clears the screen, entering it needs ANSI, and without ANSI
// the request is refused with a bell and the mode stays as it was.
ChatStep ToggleSplitScreen(Terminal& terminal, ChatSession& session) {
  const std::string system = terminal.colour(terminal.state().settings.system_text);
  if (session.split_screen()) {
    session.split_screen() = false;
    terminal.send(system + "\fSplit-Screen terminated..." + kLineEnd + kLineEnd);
    session.line.clear();
  } else if (session.ansi()) {
    // The flag must be set first, since SetUpSplitScreen returns at once while it is off.
    session.split_screen() = true;
    SetUpSplitScreen(terminal, session);
  } else {
    if (!session.line.empty()) terminal.send(kLineEnd);
    terminal.send(system + "\aSplit-screen works only in ANSI-Mode" + kLineEnd);
    session.line.clear();
  }
  return ChatStep::kGoOn;
}

ChatStep WipeScreen(Terminal& terminal, ChatSession& session) {
  // No line end is sent for the dropped line, as the screen is cleared anyway. In split-screen the
  // bars must be drawn again, which a bare form feed would not do.
  session.line.clear();
  if (session.split_screen()) {
    SetUpSplitScreen(terminal, session);
  } else {
    terminal.send("\f");
  }
  return ChatStep::kGoOn;
}

// Beeps at the console and sends nothing, so the chat text and the typed line stay as they are.
ChatStep UnknownKey(Terminal& terminal, ChatSession&) {
  terminal.console().beep();
  return ChatStep::kGoOn;
}

}  // namespace yakka
