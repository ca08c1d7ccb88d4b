// The caller's typing in the chat as the door's screen shows it. The chat
// echoes what this lets through to both screens, so the caller's terminal
// and the sysop's agree, and nothing the caller types comes back to her own
// terminal as a command the door's screen would not carry out (a function
// key's ESC O P, a reset's ESC c, a title string). Text and the chat's own
// keys go on as keys; a sequence the screen carries out (colours, cursor
// moves, clears) goes on whole once it is complete; every other sequence or
// string, and the control characters the chat has no use for, go nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen/ansi_interpreter.h"

namespace yakka {

class CallerTyping {
 public:
  struct Taken {
    uint8_t key = 0;       // a key for the chat, 0 for none
    std::string sequence;  // a whole sequence to echo, empty for none
  };

  // What the caller's byte `c` comes to.
  Taken take(uint8_t c);
  // The bytes of `typed` up to the first that comes to something (a key or
  // a whole sequence), that one included; all of them when none does.
  struct Step {
    size_t used = 0;  // bytes of `typed` taken
    Taken taken;      // what the last of them came to
  };
  Step take_run(std::string_view typed);
  // A sequence or string under way: the bytes that follow are not text.
  bool in_sequence() const { return parser_.state() != AnsiParser::State::kGround; }
  // The sysop typed: what the caller left open goes nowhere, as on the
  // door's screen, where the sysop's keys end it.
  void give_up();

 private:
  // A longer sequence is not one the screen carries out as sent.
  static constexpr size_t kLongestSequence = 32;

  AnsiParser parser_;
  std::string sequence_;
  bool carried_out_ = false;  // no private or intermediate bytes so far
};

}  // namespace yakka
