#include "door/chat/caller_typing.h"

#include "door/chat/text_entry.h"

namespace yakka {

namespace {
constexpr uint8_t kEsc = 0x1B;
}  // namespace

CallerTyping::Taken CallerTyping::take(uint8_t c) {
  using Action = AnsiParser::Action;
  Taken taken;
  const AnsiParser::Steps steps = parser_.step(c);
  for (int i = 0; i < steps.count; ++i) {
    switch (steps.actions[static_cast<size_t>(i)]) {
      case Action::kClear:
        // ESC starts a sequence (also one that ends a string: the first of
        // two actions), '[' goes on into its CSI.
        if (c == kEsc || (i == 0 && steps.count == 2)) {
          sequence_.assign(1, static_cast<char>(kEsc));
          carried_out_ = true;
        } else {
          sequence_ += static_cast<char>(c);
        }
        break;
      case Action::kParam: sequence_ += static_cast<char>(c); break;
      case Action::kPrivate:
      case Action::kIntermediate: carried_out_ = false; break;
      case Action::kCsiDispatch:
        if (carried_out_ && CsiIsCarriedOut(c) && sequence_.size() < kLongestSequence)
          taken.sequence = sequence_ + static_cast<char>(c);
        sequence_.clear();
        break;
      case Action::kEscDispatch:  // ESC 7, ESC 8
        taken.sequence = sequence_ + static_cast<char>(c);
        sequence_.clear();
        break;
      case Action::kPrint:
      case Action::kExecute:
        // Outside a sequence, or a control inside one, acting as the screen
        // acts on it; a byte that gives a sequence up is text.
        if (c >= ' ' || IsChatControl(c)) taken.key = c;
        break;
      case Action::kNone:
      case Action::kReenterEscape:
      case Action::kStringByte: break;
    }
  }
  return taken;
}

CallerTyping::Step CallerTyping::take_run(std::string_view typed) {
  Step step;
  while (step.used < typed.size()) {
    step.taken = take(static_cast<uint8_t>(typed[step.used++]));
    if (step.taken.key != 0 || !step.taken.sequence.empty()) break;
  }
  return step;
}

void CallerTyping::give_up() {
  parser_.reset();
  sequence_.clear();
}

}  // namespace yakka
