#include "door/chat/chat.h"

#include <cstdint>

#include "common/key.h"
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

constexpr uint8_t kEscape = 27;

struct SysopKey {
  uint8_t scan;
  SysopAction action;
};

// The sysop's command keys; any other extended key only beeps.
constexpr SysopKey kSysopKeys[] = {
    {.scan = 0x11, .action = WipeScreen},           // ALT-W
    {.scan = 0x12, .action = EditUserConstants},    // ALT-E
    {.scan = 0x17, .action = ShowCallerInfo},       // ALT-I
    {.scan = 0x19, .action = ToggleAutoprompt},     // ALT-P
    {.scan = 0x1E, .action = ToggleAbbreviations},  // ALT-A
    {.scan = 0x1F, .action = ToggleSplitScreen},    // ALT-S
    {.scan = 0x22, .action = ToggleAnsi},           // ALT-G
    {.scan = 0x23, .action = HangUp},               // ALT-H
    {.scan = 0x24, .action = JumpToShell},           // ALT-J
    {.scan = 0x25, .action = ShowHelp},             // ALT-K
    {.scan = 0x26, .action = LockOut},              // ALT-L
    {.scan = 0x2E, .action = ToggleCapture},        // ALT-C
    {.scan = 0x2F, .action = ViewFile},             // ALT-V
    {.scan = 0x3B, .action = FunctionKey<1>},       // F1..F10
    {.scan = 0x3C, .action = FunctionKey<2>},
    {.scan = 0x3D, .action = FunctionKey<3>},
    {.scan = 0x3E, .action = FunctionKey<4>},
    {.scan = 0x3F, .action = FunctionKey<5>},
    {.scan = 0x40, .action = FunctionKey<6>},
    {.scan = 0x41, .action = FunctionKey<7>},
    {.scan = 0x42, .action = FunctionKey<8>},
    {.scan = 0x43, .action = FunctionKey<9>},
    {.scan = 0x44, .action = FunctionKey<10>},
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
  // Split-screen mode lives on cursor moves.
  if (!session.ansi()) session.split_screen() = false;
  for (;;) {
    // The local keyboard first; at most one character a pass.
    if (const std::optional<Key> key = terminal.local_key()) {
      if (key->extended()) {
        if (ActionFor(key->scan)(terminal, session) == ChatStep::kEnded) return;
        CommandTail(terminal, session);
      } else if (key->ch == kEscape) {
        return;
      } else {
        Type(terminal, session, Typist::kSysop, key->ch);
      }
      continue;
    }
    if (const uint8_t c = terminal.received(); c != 0) {
      Type(terminal, session, Typist::kCaller, c);
      continue;
    }
    terminal.wait_input(Terminal::Input::kEither);
  }
}

}  // namespace yakka
