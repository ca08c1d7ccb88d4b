/*
 * Bytes typed by the caller go through CallerTyping, and the keys and sequences that come out are
 * joined and compared with the expected echo. Each case runs twice, byte by byte and in runs, and
 * both ways must give the same text. The parser keeps its state between bytes, so every case
 * starts with new objects.
 */
#include "door/chat/caller_typing.h"

#include <gtest/gtest.h>

#include <string>

namespace yakka {
namespace {

// What the chat echoes of `typed`: keys and whole sequences in order.
std::string Echoed(CallerTyping& typing, const std::string& typed) {
  std::string out;
  for (char c : typed) {
    const CallerTyping::Taken taken = typing.take(static_cast<uint8_t>(c));
    if (taken.key != 0) out += static_cast<char>(taken.key);
    out += taken.sequence;
  }
  return out;
}

// The same, taken a step of a run at a time, as the chat takes what is
// waiting: each step takes at least one byte and ends at what it came to.
std::string EchoedInSteps(CallerTyping& typing, std::string_view typed) {
  std::string out;
  while (!typed.empty()) {
    const CallerTyping::Step step = typing.take_run(typed);
    // This check does not end the test, so the break below it is what keeps a step that takes
    // nothing from looping forever.
    EXPECT_GE(step.used, 1u);
    if (step.used == 0) break;
    typed.remove_prefix(step.used);
    const bool came_to_something = step.taken.key != 0 || !step.taken.sequence.empty();
    // Only the last step may come to nothing, when the bytes run out first.
    EXPECT_TRUE(came_to_something || typed.empty());
    if (step.taken.key != 0) out += static_cast<char>(step.taken.key);
    out += step.taken.sequence;
  }
  return out;
}

TEST(CallerTyping, EchoesWhatTheDoorsScreenCarriesOut) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1b" "7a"
  // unsplit would be one escape. A control inside a sequence goes out at once and the sequence
  // only when complete, so the backspace typed within ESC [ 12 H comes before it. The sequence
  // with 40 digits is over the length limit and is dropped whole.
  const struct {
    const char* what;
    std::string typed;
    std::string echoed;
  } cases[] = {
      {"text", "hi there", "hi there"},
      {"colours and cursor moves", "\x1b[1;31mred\x1b[0m\x1b[10;5H\x1b[2J\x1b[K", "\x1b[1;31mred\x1b[0m\x1b[10;5H\x1b[2J\x1b[K"},
      {"cursor save and restore", "\x1b" "7a\x1b" "8\x1b[s\x1b[u", "\x1b" "7a\x1b" "8\x1b[s\x1b[u"},
      {"F1 as SS3: the letter is text", "\x1bOP", "P"},
      {"F1 as a function key code", "\x1b[11~", ""},
      {"F2 of the Linux console", "\x1b[[B", "B"},
      {"a terminal reset", "\x1b" "c", ""},
      {"a private mode", "\x1b[?1049l\x1b[?25l", ""},
      {"a device query", "\x1b[6n\x1b[c\x1b[>c", ""},
      {"a character set", "\x1b(0q", "q"},
      {"a title ended by BEL", "\x1b]0;PWNED\x07" "after", "after"},
      {"a title ended by ST", "\x1b]2;PWNED\x1b\\after", "after"},
      {"a string left by a sequence", "\x1bPdcs\x1b[1mB", "\x1b[1mB"},
      {"a line end gives a string up", "\x1b]0;open\rnext", "\rnext"},
      {"the chat's controls inside a sequence", "\x1b[1\b2H", "\b\x1b[12H"},
      {"controls the chat has no use for", "\x0e\x0f\x02\x05" "x\x1a\x1c", "x"},
      {"controls the chat beeps at or edits with", "\x07\x01\t\r\b", "\x07\x01\t\r\b"},
      {"a cancelled sequence", "\x1b[3\x18m", "m"},
      {"a sequence too long to be the screen's", "\x1b[" + std::string(40, '1') + "H", ""},
      {"a high byte gives a sequence up", "\x1b[3\x82" "x", "\x82" "x"},
  };
  for (const auto& c : cases) {
    CallerTyping typing;
    EXPECT_EQ(Echoed(typing, c.typed), c.echoed) << c.what;
    CallerTyping in_steps;
    EXPECT_EQ(EchoedInSteps(in_steps, c.typed), c.echoed) << c.what << ", in steps";
  }
}

TEST(CallerTyping, AStringNeverEndedHidesABoundedRunOrUntilTheSysopTypes) {
  CallerTyping bounded;
  // The first kMaxStringBytes letters are swallowed as the string's content. The parser then gives
  // the string up and the remaining letters are text.
  EXPECT_EQ(Echoed(bounded, "\x1b]" + std::string(300, 'a')), std::string(300 - AnsiParser::kMaxStringBytes, 'a'));

  CallerTyping open;
  EXPECT_EQ(Echoed(open, "\x1b]0;never ended"), "");
  EXPECT_TRUE(open.in_sequence());
  // Without this the next word would still be taken as part of the open string and would not show.
  open.give_up();
  EXPECT_FALSE(open.in_sequence());
  EXPECT_EQ(Echoed(open, "shows"), "shows");
}

}  // namespace
}  // namespace yakka
