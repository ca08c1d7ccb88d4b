// ALT-I and ALT-K: the caller's record and the sysop keys in a window on the
// local screen only.
#pragma once

#include "door/chat/chat_session.h"
#include "door/chat/sysop_actions.h"
#include "door/output/terminal.h"

namespace yakka {

ChatStep ShowCallerInfo(Terminal& terminal, ChatSession& session);
ChatStep ShowHelp(Terminal& terminal, ChatSession& session);

}  // namespace yakka
