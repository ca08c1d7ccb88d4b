// ALT-H and ALT-L: the call dropped, then the finish; a lock-out also puts
// the caller's name in TRASHCAN.CTL.
#pragma once

#include "door/chat/chat_session.h"
#include "door/chat/sysop_actions.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kTrashcanFile = "TRASHCAN.CTL";

ChatStep HangUp(Terminal& terminal, ChatSession& session);
ChatStep LockOut(Terminal& terminal, ChatSession& session);

}  // namespace yakka
