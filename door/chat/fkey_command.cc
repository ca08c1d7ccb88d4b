#include "door/chat/fkey_command.h"

#include <cstddef>
#include <string>

#include "door/chat/shell_position.h"

namespace yakka {
namespace {

using Place = ShellPosition::Place;

// Characters /bin/sh takes as plain data anywhere in a word. '=' is not
// among them (a first word with it would be an assignment), nor '~' or '#'.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// No argument and no shell word can hold a NUL.
std::string WithoutNul(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '\0') out += c;
  }
  return out;
}

// Calls `word` for each blank-separated word of `text` and `blanks` for
// each run of blanks between them, in order.
template <typename Word, typename Blanks>
void ForEachWord(std::string_view text, Word word, Blanks blanks) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end_of_blanks = text.find_first_not_of(' ', at);
    if (end_of_blanks != at) {
      blanks(text.substr(at, (end_of_blanks == std::string_view::npos ? text.size() : end_of_blanks) - at));
      if (end_of_blanks == std::string_view::npos) return;
      at = end_of_blanks;
    }
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    word(text.substr(at, end - at));
    at = end;
  }
}

// --- The line /bin/sh runs.

// A reference to the next positional parameter, which gets `value`.
std::string Reference(FkeyCommand::ShellLine& line, std::string_view value) {
  line.arguments.emplace_back(value);
  return "${" + std::to_string(line.arguments.size()) + "}";
}

std::string ValueForShell(FkeyCommand::ShellLine& line, const std::string& value,
                          FkeyCommand::Words words, Place place) {
  // Numbers the door makes go in as written: they are data in any place,
  // and arithmetic in the sysop's text keeps working on them.
  if (Digits(value)) return value;
  switch (place) {
    case Place::kDoubleQuoted:
    case Place::kArithmetic:
      return Reference(line, value);
    case Place::kSingleQuoted:
      // Out of the sysop's quotes for the reference, then back in.
      return "'\"" + Reference(line, value) + "\"'";
    case Place::kWords:
      break;
  }
  if (words == FkeyCommand::Words::kWhole) return "\"" + Reference(line, value) + "\"";
  std::string out;
  ForEachWord(
      value, [&](std::string_view word) { out += "\"" + Reference(line, word) + "\""; },
      [&](std::string_view blanks) { out += blanks; });
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

size_t FindCode(std::string_view text, char code) {
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '*' && Upper(text[at + 1]) == Upper(code)) return at;
  }
  return std::string_view::npos;
}

bool StartsCode(std::string_view text, size_t at) {
  if (at + 1 >= text.size() || text[at] != '*') return false;
  return std::string_view("ABPSTUV").find(Upper(text[at + 1])) != std::string_view::npos;
}

// The sysop's text for the shell. A code left as written (a second *U, an
// unanswered *V) is a word the program gets as it stands: outside quotes
// its "*" would make it a pattern for file names, so it goes in escaped.
// A "*" of the sysop's own elsewhere stays a pattern.
std::string SysopTextForShell(std::string_view text, ShellPosition& position) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (StartsCode(text, at) && !position.escaping() && position.place() == Place::kWords) out += '\\';
    out += text[at];
    position.take(text.substr(at, 1));
  }
  return out;
}

}  // namespace

FkeyCommand::FkeyCommand(std::string_view sysop_text) {
  pieces_.push_back({std::string(sysop_text), true, Words::kWhole});
}

bool FkeyCommand::contains(char code) const {
  for (const Piece& piece : pieces_) {
    if (piece.from_sysop && FindCode(piece.text, code) != std::string_view::npos) return true;
  }
  return false;
}

bool FkeyCommand::put(char code, std::string_view value, Words words) {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (!pieces_[i].from_sysop) continue;
    const size_t at = FindCode(pieces_[i].text, code);
    if (at == std::string_view::npos) continue;
    std::string after = pieces_[i].text.substr(at + 2);
    pieces_[i].text.resize(at);
    const auto next = pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    pieces_.insert(next, {{std::string(value), false, words}, {std::move(after), true, Words::kWhole}});
    return true;
  }
  return false;
}

FkeyCommand::ShellLine FkeyCommand::shell_line() const {
  ShellLine line;
  ShellPosition position;
  for (const Piece& piece : pieces_) {
    if (piece.from_sysop) {
      line.script += SysopTextForShell(piece.text, position);
      continue;
    }
    if (position.escaping()) {
      // The backslash meant the code's "*". A backslash-newline vanishes in
      // /bin/sh, so it cannot escape what the value puts in.
      line.script += '\n';
      position.drop_escape();
    }
    line.script += ValueForShell(line, WithoutNul(piece.text), piece.words, position.place());
  }
  return line;
}

std::string FkeyCommand::logged_text() const {
  std::string out;
  for (const Piece& piece : pieces_) out += piece.from_sysop ? piece.text : WithoutNul(piece.text);
  return out;
}

FkeyCommand FkeyCommandFor(std::string_view sysop_text, const DoorState& state) {
  using Words = FkeyCommand::Words;
  FkeyCommand command(sysop_text);
  command.put('A', state.run.ansi ? "1" : "0", Words::kWhole);
  command.put('B', std::to_string(state.run.baud), Words::kWhole);
  command.put('P', std::to_string(state.run.port), Words::kWhole);
  // Names keep their blanks as word breaks: F-key programs take a first
  // and a last name as two arguments.
  command.put('S', state.bbs.sysop_name, Words::kAtBlanks);
  command.put('T', std::to_string(state.caller.minutes_left()), Words::kWhole);
  command.put('U', state.caller.full_name, Words::kAtBlanks);
  return command;
}

}  // namespace yakka
