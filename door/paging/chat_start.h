// The start of the chat, after the sysop answered the yell or when the
// sysop broke in (forced mode): the caller is marked as chatted with, the
// greeting and the status lines go out, and the chat loop takes over.
#pragma once

#include <string>

#include "door/output/terminal.h"

namespace yakka {

enum class ChatOpening { kAnswered, kForced };

// The greeting or START!/FORCED!, and the status lines (or the split
// screen); everything up to the chat loop.
void OpenChat(Terminal& terminal, ChatOpening opening);

// OpenChat, then the chat loop until it ends.
void StartChat(Terminal& terminal, ChatOpening opening);

}  // namespace yakka
