// Split-screen mode: the sysop writes in the upper window (rows 2 to 12),
// the caller in the lower one (rows 14 to 24), each under a bar with the
// party's name. A full window starts again from its top.
#pragma once

#include <string>
#include <string_view>

#include "door/chat/chat_session.h"
#include "door/output/terminal.h"

namespace yakka {

// The 79-character bar: the name centred in light shade.
std::string SplitScreenBar(std::string_view name);

// Clears both screens, draws the two bars and empties both windows and
// lines. Does nothing unless split-screen mode and ANSI are both on. The
// form without a session is for the start of the chat, before the session
// exists; a fresh session starts with the windows this leaves.
void SetUpSplitScreen(Terminal& terminal);
void SetUpSplitScreen(Terminal& terminal, ChatSession& session);

// Clears both screens before an interlude that writes full-screen text.
void ClearSplitScreen(Terminal& terminal, ChatSession& session);

// The text that clears rows `first` to `last`, each from its column 1.
std::string ClearRows(int first, int last);

// The current typist's window: its rows and text colour.
struct ChatWindow {
  int16_t* row;
  std::string* saved_line;
  int first_row;
  int last_row;
  ColourPair colour;
};
ChatWindow WindowOf(ChatSession& session, Typist typist);

// `text` padded with spaces to the width of a chat line.
std::string PaddedLine(std::string_view text);

}  // namespace yakka
