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

// One character from the current typist.
void TypeCharacter(Terminal& terminal, ChatSession& session, uint8_t c);

// Characters that only go onto the line and are echoed as they are, as
// long as the line has room: printable ones, and the space while no
// abbreviation waits at a word end.
using RunTest = bool (*)(uint8_t c);
RunTest RunCharacters(const ChatSession& session);
// How many such characters the current line takes before one wraps it.
size_t RoomOnLine(const ChatSession& session);
// A run of such characters from the current typist, at most RoomOnLine():
// the same as typing them one by one, with one echo.
void TypeRun(Terminal& terminal, ChatSession& session, std::string_view run);

// The line end of the current mode for the current typist.
void EndLine(Terminal& terminal, ChatSession& session);

}  // namespace yakka
