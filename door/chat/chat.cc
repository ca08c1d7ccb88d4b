#include "door/chat/chat.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/keyboard/key.h"
#include "door/chat/caller_typing.h"
#include "door/chat/chat_session.h"
#include "door/chat/file_view.h"
#include "door/chat/function_keys.h"
#include "door/chat/sysop_actions.h"
#include "door/chat/text_entry.h"
#include "door/chat/hang_up.h"
#include "door/chat/local_windows.h"
#include "door/chat/sysop_interludes.h"

namespace yakka {
namespace {

struct SysopKey {
  uint8_t scan;
  SysopAction action;
};

// The sysop's command keys; any other extended key only beeps.
constexpr SysopKey kSysopKeys[] = {
    {.scan = AltScanCode('W'), .action = WipeScreen},
    {.scan = AltScanCode('E'), .action = EditUserConstants},
    {.scan = AltScanCode('I'), .action = ShowCallerInfo},
    {.scan = AltScanCode('P'), .action = ToggleAutoprompt},
    {.scan = AltScanCode('A'), .action = ToggleAbbreviations},
    {.scan = AltScanCode('S'), .action = ToggleSplitScreen},
    {.scan = AltScanCode('G'), .action = ToggleAnsi},
    {.scan = AltScanCode('H'), .action = HangUp},
    {.scan = AltScanCode('J'), .action = JumpToShell},
    {.scan = AltScanCode('K'), .action = ShowHelp},
    {.scan = AltScanCode('L'), .action = LockOut},
    {.scan = AltScanCode('C'), .action = ToggleCapture},
    {.scan = AltScanCode('V'), .action = ViewFile},
    {.scan = scan::kF1, .action = FunctionKey<1>},
    {.scan = scan::kF1 + 1, .action = FunctionKey<2>},
    {.scan = scan::kF1 + 2, .action = FunctionKey<3>},
    {.scan = scan::kF1 + 3, .action = FunctionKey<4>},
    {.scan = scan::kF1 + 4, .action = FunctionKey<5>},
    {.scan = scan::kF1 + 5, .action = FunctionKey<6>},
    {.scan = scan::kF1 + 6, .action = FunctionKey<7>},
    {.scan = scan::kF1 + 7, .action = FunctionKey<8>},
    {.scan = scan::kF1 + 8, .action = FunctionKey<9>},
    {.scan = scan::kF1 + 9, .action = FunctionKey<10>},
    {.scan = scan::kUp, .action = GiveMinute},
    {.scan = scan::kDown, .action = TakeMinute},
};

SysopAction ActionFor(uint8_t scan_code) {
  for (const SysopKey& key : kSysopKeys) {
    if (key.scan == scan_code) return key.action;
  }
  return UnknownKey;
}

// After every command key the sysop types on, without a prompt.
void CommandTail(Terminal& terminal, ChatSession& session) {
  session.code = 0;
  if (session.split_screen() && session.typist == Typist::kCaller) {
    // A line left in place is the caller's: it goes back to the caller's
    // window, and the sysop's own line and cursor come back.
    ChangeTurn(terminal, session, Typist::kSysop);
    return;
  }
  session.typist = Typist::kSysop;
  terminal.send(terminal.colour(terminal.state().settings.sysop_text));
}

void Type(Terminal& terminal, ChatSession& session, Typist typist, uint8_t c) {
  if (session.typist != typist) ChangeTurn(terminal, session, typist);
  session.code = c;
  TypeCharacter(terminal, session, c);
}

}  // namespace

void RunChat(Terminal& terminal) {
  ChatSession session(terminal.state());
  CallerTyping caller_typing;
  // Split-screen mode lives on cursor moves.
  if (!session.ansi()) session.split_screen() = false;
  for (;;) {
    // The local keyboard first; at most one character a pass.
    if (const std::optional<Key> key = terminal.local_key()) {
      caller_typing.give_up();
      if (key->extended()) {
        if (ActionFor(key->scan)(terminal, session) == ChatStep::kEnded) return;
        CommandTail(terminal, session);
      } else if (key->ch == keys::kEscape) {
        return;
      } else {
        Type(terminal, session, Typist::kSysop, key->ch);
        // The keys of a paste the console has decoded already go on as
        // one run.
        const std::string_view run = terminal.local_run(
            kChatLineWidth + 1, [&](std::string_view keys) { return RunLength(session, keys); });
        if (!run.empty()) {
          session.code = static_cast<uint8_t>(run.back());
          TypeRun(terminal, session, run);
        }
      }
      continue;
    }
    // The caller's characters already waiting go as one run onto her line.
    // The one that wraps the line, and any other key, is a step of the
    // filter instead: the bytes up to the one that comes to something.
    bool plain = false;
    CallerTyping::Taken taken;
    const std::string_view run = terminal.received_run([&](std::string_view waiting) -> size_t {
      if (session.typist == Typist::kCaller && !caller_typing.in_sequence()) {
        if (const size_t n = RunLength(session, waiting); n > 0) {
          plain = true;
          return n;
        }
      }
      CallerTyping::Step step = caller_typing.take_run(waiting);
      taken = std::move(step.taken);
      return step.used;
    });
    if (plain) {
      session.code = static_cast<uint8_t>(run.back());
      TypeRun(terminal, session, run);
      continue;
    }
    bool stepped = !run.empty();
    if (!stepped) {
      // A line that hands out no spans gives its characters one at a time.
      if (const uint8_t c = terminal.received(); c != 0) {
        taken = caller_typing.take(c);
        stepped = true;
      }
    }
    if (stepped) {
      if (taken.key != 0) {
        Type(terminal, session, Typist::kCaller, taken.key);
      } else if (!taken.sequence.empty()) {
        // A colour or cursor move of the caller's takes effect where she types.
        if (session.typist != Typist::kCaller) ChangeTurn(terminal, session, Typist::kCaller);
        terminal.send(taken.sequence);
      }
      continue;
    }
    terminal.wait_input(Terminal::Input::kEither);
  }
}

}  // namespace yakka
