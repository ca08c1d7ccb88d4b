/*
 * Produces the bars and row clearing for the two chat windows and keeps the session in step with
 * what is on screen. Setting up and clearing both reset the rows and empty the lines, so typing
 * starts from the top of blank windows. WindowOf then lets one piece of code serve either typist.
 */
#include "door/chat/split_screen.h"

#include <algorithm>

#include "door/output/ansi_sequences.h"

namespace yakka {
namespace {

constexpr char kBarFill = static_cast<char>(176);  // light shade

}  // namespace

std::string SplitScreenBar(std::string_view name) {
  const int length = static_cast<int>(name.size());
  // A name of 9 characters gets (79 - 9) / 2 - 1 = 34 fill characters before it. One of 79 would
  // give -1, which max() stops from becoming a huge size.
  const int lead = std::max(0, (kChatLineWidth - length) / 2 - 1);
  std::string bar(static_cast<size_t>(lead), kBarFill);
  bar += ' ';
  bar += name;
  bar += ' ';
  // A name too long to centre is cut rather than pushing the bar past 79.
  bar.resize(kChatLineWidth, kBarFill);
  return bar;
}

void SetUpSplitScreen(Terminal& terminal) {
  // Carries the state into the other form; the rows and lines set on it are dropped on return.
  ChatSession fresh(terminal.state());
  SetUpSplitScreen(terminal, fresh);
}

void SetUpSplitScreen(Terminal& terminal, ChatSession& session) {
  // Leaves the session untouched too, so a half-typed line survives the call.
  if (!session.split_screen() || !session.ansi()) return;
  const DoorState& state = terminal.state();
  const ColourPair bar = state.settings.bar;
  std::string out = terminal.colour(7, 0) + "\f" + CursorSequence(1, kSysopBarRow) +
                    terminal.colour(bar) + SplitScreenBar(state.bbs.sysop_name);
  terminal.send(out);
  // Ends at the sysop's first row in plain colour, so text that follows does not take on the bar's
  // colours.
  out = CursorSequence(1, kCallerBarRow) + terminal.colour(bar) +
        SplitScreenBar(state.caller.full_name) + CursorSequence(1, kSysopFirstRow) +
        terminal.colour(7, 0);
  terminal.send(out);
  session.sysop_row = kSysopFirstRow;
  session.caller_row = kCallerFirstRow;
  session.line.clear();
  session.saved_sysop_line.clear();
  session.saved_caller_line.clear();
}

// Does not test the mode itself. The bars are gone afterwards, so SetUpSplitScreen must follow
// when the interlude is over.
void ClearSplitScreen(Terminal& terminal, ChatSession& session) {
  terminal.send(terminal.colour(7, 0) + "\f");
  session.sysop_row = kSysopFirstRow;
  session.caller_row = kCallerFirstRow;
  session.line.clear();
  session.saved_sysop_line.clear();
  session.saved_caller_line.clear();
}

// Gives an empty string when first is greater than last. The cursor stays on the last cleared row,
// so later text needs its own move.
std::string ClearRows(int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) out += CursorSequence(1, row) + "\x1b[K";
  return out;
}

// The pointers lead into the session, so writing through them moves its real row and line; they
// must not outlive it.
ChatWindow WindowOf(ChatSession& session, Typist typist) {
  const DoorSettings& settings = session.state.settings;
  if (typist == Typist::kCaller) {
    return {&session.caller_row, &session.saved_caller_line, kCallerFirstRow, kCallerLastRow,
            settings.user_text};
  }
  return {&session.sysop_row, &session.saved_sysop_line, kSysopFirstRow, kSysopLastRow,
          settings.sysop_text};
}

// Longer text comes back whole, not cut.
std::string PaddedLine(std::string_view text) {
  std::string padded(text);
  if (padded.size() < static_cast<size_t>(kChatLineWidth)) padded.resize(kChatLineWidth, ' ');
  return padded;
}

}  // namespace yakka
