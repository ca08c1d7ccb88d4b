// The word end: the expansion of a key at the end of the current line, and
// the one break of an expansion that makes the line too long.
#include "door/chat/word_end.h"

#include <string>

#include "door/chat/abbreviations.h"
#include "door/output/ansi_sequences.h"
#include "door/run_values.h"
#include "door/chat/split_screen.h"
#include "common/host/text.h"

namespace yakka {
namespace {

// Split-screen: the expansion goes on one row down in the typist's window;
// a full window starts again from its top with the current line alone.
void MoveOnOneRow(Terminal& terminal, ChatSession& session, const std::string& first_part) {
  ChatWindow window = WindowOf(session, session.typist);
  ++*window.row;
  if (*window.row > window.last_row) {
    *window.row = static_cast<int16_t>(window.first_row);
    terminal.send(CursorSequence(1, window.first_row) + terminal.colour(window.colour) +
                  PaddedLine(session.line) + ClearRows(window.first_row + 1, window.last_row) +
                  CursorSequence(static_cast<int>(session.line.size()) + 1, window.first_row));
    return;
  }
  terminal.send(first_part + kLineEnd + session.line);
}

}  // namespace

void WordEnd(Terminal& terminal, ChatSession& session) {
  if (session.line.empty() || !session.abbreviations()) return;
  AbbreviationTable& table = session.state.abbreviation_table;
  // Only the macros whose values move with the clock are refreshed here,
  // at most once a second: a paste ends a word every few characters.
  constexpr int64_t kMacroRefreshMs = 1000;
  if (const int64_t now_ms = terminal.now_ms(); now_ms - session.macros_ms >= kMacroRefreshMs) {
    session.macros_ms = now_ms;
    const LocalTime now = terminal.services().clock->now();
    table.entries[0].expansion = DateMacro(now);
    table.entries[3].expansion = FormatTime(now);
    table.entries[5].expansion = CallerInfoMacro(session.state);
  }

  const std::optional<TailMatch> match = FindAbbreviation(table, session.line);
  if (!match) return;
  const std::string& expansion = table.entries[static_cast<size_t>(match->entry - 1)].expansion;
  const size_t n = match->length;
  terminal.send(std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b'));

  const std::string line = session.line.substr(0, match->kept) + expansion;
  session.line = line;
  ChatWindow window = WindowOf(session, session.typist);
  const bool split = session.split_screen();
  if (split) *window.saved_line = session.line;
  if (line.size() <= static_cast<size_t>(kChatLineWidth)) {
    terminal.send(expansion);
    return;
  }
  // Broken once, at the last space of the expansion before column 80.
  const size_t p = match->position;
  size_t q = p;
  for (size_t pos = kChatLineWidth; pos > p; --pos) {
    if (line[pos - 1] == ' ') {
      q = pos;
      break;
    }
  }
  std::string first_part;
  if (q == p) {
    // The earlier part of the line stays finished where it is.
    session.line = expansion;
  } else {
    first_part = line.substr(match->kept, q - match->kept);
    session.line = line.substr(q);
  }
  if (split) {
    MoveOnOneRow(terminal, session, TrimRight(first_part));
    *window.saved_line = session.line;
  } else {
    terminal.send(first_part + kLineEnd + session.line);
  }
}

}  // namespace yakka
