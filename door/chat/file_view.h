// ALT-V during the chat: the sysop names a file at the local keyboard and
// the door shows it to both sides a page at a time. The caller sees only
// that something is coming and then the file; the name is typed unseen.
#pragma once

#include "door/chat/chat_session.h"
#include "door/chat/sysop_actions.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr int kViewNameLength = 50;
// Lines before the first More prompt; the "Viewing: " line fills the page.
inline constexpr int kFirstPageLines = 21;
inline constexpr int kPageLines = 22;

ChatStep ViewFile(Terminal& terminal, ChatSession& session);

}  // namespace yakka
