// The chat's shared state, from the start of the chat to its end: who is
// typing, the line being typed and, in split-screen mode, each party's
// unfinished line and window row. The chat switches themselves live in the
// run's DoorState, since the capture step and the start of the chat read
// them before the chat begins; the accessors here are their chat names.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "door/door_state.h"

namespace yakka {

enum class Typist : int16_t { kNobody = 0, kSysop = 1, kCaller = 2 };

// Split-screen geometry: a bar above each window, row 25 for the status bar.
inline constexpr int kSysopBarRow = 1;
inline constexpr int kSysopFirstRow = 2;
inline constexpr int kSysopLastRow = 12;
inline constexpr int kCallerBarRow = 13;
inline constexpr int kCallerFirstRow = 14;
inline constexpr int kCallerLastRow = 24;
inline constexpr int kChatLineWidth = 79;

struct ChatSession {
  explicit ChatSession(DoorState& run_state) : state(run_state) {}

  DoorState& state;
  Typist typist = Typist::kNobody;
  int16_t code = 0;  // the character of this pass, 0 for none
  std::string line;
  std::string saved_sysop_line;
  std::string saved_caller_line;
  int16_t sysop_row = kSysopFirstRow;
  int16_t caller_row = kCallerFirstRow;
  // When the date, time and caller macros were last formatted (monotonic).
  int64_t macros_ms = INT64_MIN / 2;

  bool& split_screen() { return state.settings.split_screen; }
  bool& ansi() { return state.run.ansi; }
  bool& capture() { return state.settings.capture; }
  bool& autoprompt() { return state.settings.autoprompt; }
  bool& abbreviations() { return state.settings.abbreviations; }
};

}  // namespace yakka
