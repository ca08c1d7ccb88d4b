// The sysop's interludes on the local screen: the shell (ALT-J), YAKKAEDT
// (ALT-E) and a minute more or less for the caller (Up, Down).
#pragma once

#include "door/chat/chat_session.h"
#include "door/chat/sysop_actions.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kEditorProgram = "YAKKAEDT";

ChatStep JumpToShell(Terminal& terminal, ChatSession& session);
ChatStep EditUserConstants(Terminal& terminal, ChatSession& session);
ChatStep GiveMinute(Terminal& terminal, ChatSession& session);
ChatStep TakeMinute(Terminal& terminal, ChatSession& session);

}  // namespace yakka
