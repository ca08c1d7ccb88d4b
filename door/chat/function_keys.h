// F1 to F10 during the chat: each runs the sysop's command from the control
// file with the caller's data put in, or shows a display file ("@NAME").
// A command sees the drop file as the chat has it, and what it changes
// there (the caller's time, above all) takes effect in the chat afterwards.
#pragma once

#include "door/chat/chat_session.h"
#include "door/chat/sysop_actions.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kExecutingLogText = "Executing: ";

// Function key `number` (1 to 10); an empty entry does nothing.
void RunFunctionKey(Terminal& terminal, ChatSession& session, int number);

// The chat's key table takes one action per key.
template <int kNumber>
ChatStep FunctionKey(Terminal& terminal, ChatSession& session) {
  static_assert(kNumber >= 1 && kNumber <= DoorSettings::kFunctionKeys);
  RunFunctionKey(terminal, session, kNumber);
  return ChatStep::kGoOn;
}

}  // namespace yakka
