// Text entry: what each typed character does to the current line and to
// both screens. The door echoes everything itself, so the caller's terminal
// and the local rows 1 to 24 show the same text, in full-screen mode as one
// running text, in split-screen mode in each party's window.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/chat/chat_session.h"
#include "door/output/terminal.h"

namespace yakka {

// Where a line that grew past 79 characters breaks: the kept part ends at
// the last space in positions 2 to 79, or after 79 characters when there is
// none; the rest is carried to the next line.
size_t WrapBreak(std::string_view line);

// Hands the turn to `typist` (the sysop or the caller): ends the other
// party's line and prompts (full-screen), or moves to that party's window.
void ChangeTurn(Terminal& terminal, ChatSession& session, Typist typist);

// True for the control characters the chat acts on (Backspace, Tab, Enter)
// or refuses with a beep; the others are no text.
bool IsChatControl(uint8_t c);

// One character from the current typist.
void TypeCharacter(Terminal& terminal, ChatSession& session, uint8_t c);

// How many of `typed` only go onto the current line and are echoed as they
// are: printable characters up to the one that would wrap the line, and
// spaces at word ends that expand nothing.
size_t RunLength(const ChatSession& session, std::string_view typed);
// Such a run from the current typist: the same as typing its characters
// one by one, with one echo.
void TypeRun(Terminal& terminal, ChatSession& session, std::string_view run);

// The line end of the current mode for the current typist.
void EndLine(Terminal& terminal, ChatSession& session);

}  // namespace yakka
