// The word end of text entry: expands the tail of the current typist's
// line when it is a key of the abbreviation table, on both screens.
#pragma once

#include "door/chat/chat_session.h"
#include "door/output/terminal.h"

namespace yakka {

void WordEnd(Terminal& terminal, ChatSession& session);

}  // namespace yakka
