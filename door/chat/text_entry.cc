#include "door/chat/text_entry.h"

#include <string>

#include "door/chat/abbreviations.h"
#include "common/byte_scan.h"
#include "door/output/ansi_sequences.h"
#include "door/run_values.h"
#include "door/chat/split_screen.h"
#include "door/chat/word_end.h"

namespace yakka {
namespace {

constexpr size_t kLongestLine = kChatLineWidth;
constexpr size_t kTabWidth = 8;

bool Refused(uint8_t c) { return c == 1 || c == 6 || c == 7 || c == 10 || c == 11 || c == 12; }

void WrapFullScreen(Terminal& terminal, ChatSession& session, const std::string& carried) {
  // The character just typed was not echoed yet: the backspaces and spaces
  // wipe the start of the word from the end of the old line.
  terminal.send(std::string(carried.size(), '\b') + std::string(carried.size(), ' ') +
                kLineEnd + carried);
  session.line = carried;
}

void WrapSplitScreen(Terminal& terminal, ChatSession& session, const std::string& kept,
                     const std::string& carried) {
  ChatWindow window = WindowOf(session, session.typist);
  const std::string colour = terminal.colour(window.colour);
  ++*window.row;
  std::string out;
  if (*window.row > window.last_row) {
    *window.row = static_cast<int16_t>(window.first_row + 1);
    out = ClearRows(window.first_row, window.last_row) + CursorSequence(1, window.first_row) +
          colour + kept + CursorSequence(1, window.first_row + 1) + carried;
  } else {
    out = std::string(carried.size(), '\b') + std::string(carried.size(), ' ') +
          CursorSequence(1, *window.row) + colour + carried;
  }
  terminal.send(out);
  session.line = carried;
  *window.saved_line = carried;
}

void Wrap(Terminal& terminal, ChatSession& session) {
  const size_t cut = WrapBreak(session.line);
  const std::string kept = session.line.substr(0, cut);
  const std::string carried = session.line.substr(cut);
  if (session.split_screen()) {
    WrapSplitScreen(terminal, session, kept, carried);
  } else {
    WrapFullScreen(terminal, session, carried);
  }
}

// Echoes the character, or wraps the line when it no longer fits.
void CheckWrap(Terminal& terminal, ChatSession& session, uint8_t c) {
  if (session.line.size() <= kLongestLine) {
    terminal.send(std::string(1, static_cast<char>(c)));
    return;
  }
  Wrap(terminal, session);
}

// How many of `bytes` from the start are text: none below a space, no
// Delete. A paste is almost all text.
size_t TextRun(std::string_view bytes) {
  using namespace byte_scan;
  size_t n = 0;
  for (; n + kWord <= bytes.size(); n += kWord) {
    const uint64_t word = Load(bytes.data() + n);
    if (const uint64_t stops = Below(word, ' ') | Equal(word, keys::kDelete)) return n + FirstMarked(stops);
  }
  while (n < bytes.size() && static_cast<uint8_t>(bytes[n]) >= ' ' && !keys::Erases(static_cast<uint8_t>(bytes[n]))) ++n;
  return n;
}

std::string FirstNameOf(const DoorState& state, Typist typist) {
  return typist == Typist::kSysop ? state.bbs.sysop_first_name : state.caller.first_name;
}

}  // namespace

bool IsChatControl(uint8_t c) { return Refused(c) || c == '\b' || c == '\t' || c == '\r'; }

size_t WrapBreak(std::string_view line) {
  // Position p (from 1) is index p - 1; position 1 is never a break.
  for (size_t p = std::min(line.size(), kLongestLine); p >= 2; --p) {
    if (line[p - 1] == ' ') return p;
  }
  return std::min(line.size(), kLongestLine);
}

void ChangeTurn(Terminal& terminal, ChatSession& session, Typist typist) {
  const DoorState& state = terminal.state();
  if (session.split_screen()) {
    ChatWindow other = WindowOf(session, typist == Typist::kSysop ? Typist::kCaller : Typist::kSysop);
    ChatWindow mine = WindowOf(session, typist);
    *other.saved_line = session.line;
    session.line = *mine.saved_line;
    terminal.send(CursorSequence(static_cast<int>(session.line.size()) + 1, *mine.row));
  } else {
    if (!session.line.empty()) terminal.send(kLineEnd);
    session.line.clear();
    if (session.autoprompt()) {
      terminal.send(std::string(kLineEnd) + terminal.colour(state.settings.system_text) + "[" +
                    FirstNameOf(state, typist) + "]" + kLineEnd);
    }
  }
  const ColourPair colour =
      typist == Typist::kSysop ? state.settings.sysop_text : state.settings.user_text;
  terminal.send(terminal.colour(colour));
  session.typist = typist;
}

void EndLine(Terminal& terminal, ChatSession& session) {
  if (!session.split_screen()) {
    session.line.clear();
    terminal.send(kLineEnd);
    return;
  }
  ChatWindow window = WindowOf(session, session.typist);
  ++*window.row;
  std::string out;
  if (*window.row > window.last_row) {
    // The finished line stays on the window's first row; writing goes on
    // from the second.
    *window.row = static_cast<int16_t>(window.first_row + 1);
    out = CursorSequence(1, window.first_row) + terminal.colour(window.colour) +
          PaddedLine(session.line) + ClearRows(window.first_row + 1, window.last_row);
  }
  out += CursorSequence(1, *window.row);
  terminal.send(out);
  window.saved_line->clear();
  session.line.clear();
}

size_t RunLength(const ChatSession& session, std::string_view typed) {
  const size_t room = session.line.size() < kLongestLine ? kLongestLine - session.line.size() : 0;
  const std::string_view fits = typed.substr(0, room);
  const size_t n = TextRun(fits);
  if (!session.state.settings.abbreviations) return n;
  // A word end whose key expands goes on its own.
  return UpToExpandingWordEnd(session.state.abbreviation_table, session.line, fits.substr(0, n));
}

void TypeRun(Terminal& terminal, ChatSession& session, std::string_view run) {
  session.line.append(run);
  terminal.send(run);
}

void TypeCharacter(Terminal& terminal, ChatSession& session, uint8_t c) {
  if (Refused(c)) {
    terminal.send("\a");
    return;
  }
  switch (c) {
    case keys::kBackspace:
    case keys::kDelete:
      if (!session.line.empty()) {
        session.line.pop_back();
        terminal.send("\b \b");
      }
      return;
    case '\t': {
      WordEnd(terminal, session);
      // A tab may leave the line past column 79 for the next character to
      // wrap; a second tab is that next character. Without this a run of
      // tabs grows the line without end, and every word end searches it.
      if (session.line.size() > kLongestLine) Wrap(terminal, session);
      const size_t length = session.line.size();
      const std::string spaces((length / kTabWidth) * kTabWidth + kTabWidth - length, ' ');
      terminal.send(spaces);
      session.line += spaces;  // no wrap check: the next character wraps
      return;
    }
    case '\r':
      if (!session.line.empty()) WordEnd(terminal, session);
      EndLine(terminal, session);
      return;
    case ' ':
      WordEnd(terminal, session);
      session.line += ' ';
      CheckWrap(terminal, session, c);
      return;
    default:
      session.line += static_cast<char>(c);
      CheckWrap(terminal, session, c);
      return;
  }
}

}  // namespace yakka
