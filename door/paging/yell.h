// The yell: the caller is told the sysop is being called, the prompt goes
// out every three seconds, a song plays on the speaker (or the bells ring
// on both sides) and the lock lights chase, until the sysop answers or
// aborts, the caller gives up or the yell length has passed.
#pragma once

#include <cstdint>
#include <string>

#include "door/output/terminal.h"

namespace yakka {

enum class YellState {
  kWaiting = 0,  // the yell length passed
  kAnswered = 1,
  kAborted = 2,  // Escape on the local keyboard
  kCallerGaveUp = 3,
};

inline constexpr int64_t kPromptEveryMs = 3000;
// The lights chase once per pass. With a song a pass is one note; without
// one the PC's passes were a busy loop, and here the lights step at a pace
// a sysop can follow instead.
inline constexpr int64_t kLightStepMs = 250;

// The prompt colours run 10, 11, ..., 15, 10, ...: the counter after `counter`.
int NextPromptCounter(int counter);

// What wipes the prompt line before a prompt that would pass column 79:
// n backspaces, n blanks and n backspaces, n = cursor column - 1; empty
// when the prompt still fits.
std::string PromptWipe(int cursor_col, size_t prompt_length);

// Song number 0..count-1 for a random fraction in [0, 1).
int SongIndex(double fraction, int count);

// The milliseconds from `now_ms` that a note of `hundredths` lasts on the
// PC's clock: until more than that time has passed in whole ticks, so a
// duration of 0 lasts to the next tick.
int64_t NoteEndMs(int64_t now_ms, double hundredths);

// Runs the yell. The lock states and the silent speaker are put back on
// every way out, also when the carrier drops.
YellState RunYell(Terminal& terminal);

}  // namespace yakka
