// The chat's text entry and word wrap, with abbreviations, fed any bytes
// from either party. Input: a switch byte (bit 0 split screen, bit 1 ANSI,
// bit 2 autoprompt, bit 3 abbreviations), YAKKA.ABV up to the first NUL,
// then the typed bytes; NUL followed by a byte hands the turn to the sysop
// (even) or the caller (odd). Windows keep their rows and lines their
// width. Row 25 is not checked: cursor sequences from either party, and
// texts that a tab run or a long expansion carry past column 80 on row 24,
// reach it as they would on the PC.
#include <poll.h>

#include <memory>

#include "common/files/files.h"
#include "door/chat/abbreviations.h"
#include "door/chat/chat_session.h"
#include "door/output/terminal.h"
#include "door/output/terminal_test_fakes.h"
#include "door/chat/text_entry.h"
#include "fuzz/fuzz_target.h"
#include "tests/support/fake_clock.h"

namespace {

// A pause code in an expansion (sent again with every wrap of the line
// that holds it) waits for Enter: the sysop always has one ready.
class EnterConsole : public yakka::test::FakeConsole {
 public:
  std::optional<yakka::Key> read_key() override { return yakka::Key::Char(13); }
  int key_timeout_ms() const override { return 0; }
};

void CheckRows(const yakka::ChatSession& session) {
  FUZZ_CHECK(session.sysop_row >= yakka::kSysopFirstRow && session.sysop_row <= yakka::kSysopLastRow);
  FUZZ_CHECK(session.caller_row >= yakka::kCallerFirstRow && session.caller_row <= yakka::kCallerLastRow);
}

}  // namespace

YAKKA_FUZZ_TARGET(text_entry) {
  if (data.empty()) return;
  const uint8_t switches = static_cast<uint8_t>(data[0]);
  auto [abbreviations, typed] = yakka::fuzz::SplitAt(data.substr(1), '\0');

  yakka::DoorState state;
  state.caller.full_name = "Anna Caller";
  state.caller.first_name = "Anna";
  state.caller.city = "Lund";
  state.bbs.sysop_name = "Joe Sysop";
  state.bbs.sysop_first_name = "Joe";
  state.run.baud = 2400;
  state.run.ansi = switches & 2;
  state.settings.split_screen = (switches & 1) && state.run.ansi;
  state.settings.autoprompt = switches & 4;
  state.settings.abbreviations = switches & 8;
  state.run.system_directory = yakka::fuzz::ScratchDir() + "/";
  yakka::fuzz::WriteScratch("YAKKA.ABV", abbreviations);

  EnterConsole console;
  yakka::test::FakeLine line;
  yakka::test::FakeClock clock;
  yakka::test::FakePoller poller(clock);
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  yakka::DoorServices services;
  services.console = &console;
  services.clock = &clock;
  services.files = &files;
  services.line = &line;
  yakka::BuildAbbreviationTable(state, files, clock);
  yakka::Terminal terminal(state, services);
  terminal.set_poll_function([&](pollfd* fds, nfds_t n, int timeout) { return poller(fds, n, timeout); });

  yakka::ChatSession session(state);
  yakka::ChangeTurn(terminal, session, yakka::Typist::kSysop);
  for (size_t i = 0; i < typed.size(); ++i) {
    // Only a run of tabs (which never wraps) or a long expansion makes a
    // line this long; each word end then searches every tail of it, so a
    // longer one costs time and finds nothing new.
    if (session.line.size() > 200) break;
    const uint8_t c = static_cast<uint8_t>(typed[i]);
    if (c == 0) {
      const bool caller = i + 1 < typed.size() && (static_cast<uint8_t>(typed[++i]) & 1);
      yakka::ChangeTurn(terminal, session, caller ? yakka::Typist::kCaller : yakka::Typist::kSysop);
    } else {
      const size_t before = session.line.size();
      yakka::TypeCharacter(terminal, session, c);
      // Without expansions and tabs, a line that fits stays within the
      // width: the character that makes it too long wraps it.
      if (!state.settings.abbreviations && c != '\t' && before <= yakka::kChatLineWidth) {
        FUZZ_CHECK(session.line.size() <= yakka::kChatLineWidth);
      }
    }
    CheckRows(session);
    if (line.sent.size() > (1 << 20)) line.sent.clear();
  }
}
