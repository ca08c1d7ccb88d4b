// The sysop's command keys during the chat: the chat switches and wiping the
// screen here; the local windows, the interludes and the hang-up have
// headers of their own. Each runs inside one pass of the chat loop.
#pragma once

#include <string_view>

#include "door/chat/chat_session.h"
#include "door/output/terminal.h"

namespace yakka {

// Whether the chat goes on after an action; only hang-up and lock-out end it.
enum class ChatStep { kGoOn, kEnded };

using SysopAction = ChatStep (*)(Terminal& terminal, ChatSession& session);

// Switches (ALT-P, ALT-A, ALT-C, ALT-G, ALT-S) and ALT-W.
ChatStep ToggleAutoprompt(Terminal& terminal, ChatSession& session);
ChatStep ToggleAbbreviations(Terminal& terminal, ChatSession& session);
ChatStep ToggleCapture(Terminal& terminal, ChatSession& session);
ChatStep ToggleAnsi(Terminal& terminal, ChatSession& session);
ChatStep ToggleSplitScreen(Terminal& terminal, ChatSession& session);
ChatStep WipeScreen(Terminal& terminal, ChatSession& session);

// A key without an action of its own.
ChatStep UnknownKey(Terminal& terminal, ChatSession& session);

// Shared steps: a line end when a full-screen line is unfinished, and a
// line of the door's own in the SYSTEM colour.
void CloseLine(Terminal& terminal, ChatSession& session);
void SendSystemLine(Terminal& terminal, std::string_view text);

}  // namespace yakka
