#include "door/chat/fkey_command.h"

#include <cstddef>
#include <string>

#include "common/command_runner.h"

namespace yakka {
namespace {

// Characters /bin/sh takes as plain data anywhere in a word. '=' is not
// among them (a first word with it would be an assignment), nor '~' or '#'.
bool PlainWordCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  const std::string_view plain = "%+,-./:@_";
  return plain.find(c) != std::string_view::npos;
}

// A word as it is when it is plain, quoted otherwise, so ordinary names and
// numbers read in the log as the sysop wrote them.
std::string Word(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && PlainWordCharacter(c);
  return plain ? std::string(word) : ShellQuote(std::string(word));
}

std::string BlankSeparatedWords(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      out += ' ';
      ++at;
      continue;
    }
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    out += Word(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// Where the sysop's text stands for /bin/sh at the point a value goes in.
struct ShellContext {
  enum { kPlain, kSingleQuoted, kDoubleQuoted } quoting = kPlain;
  bool escaped = false;  // a backslash waits for its character

  void take(std::string_view text) {
    for (char c : text) {
      if (quoting == kSingleQuoted) {
        if (c == '\'') quoting = kPlain;
      } else if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '\'' && quoting == kPlain) {
        quoting = kSingleQuoted;
      } else if (c == '"') {
        quoting = quoting == kPlain ? kDoubleQuoted : kPlain;
      }
    }
  }
};

std::string Escaped(std::string_view value, std::string_view special, std::string_view escape) {
  std::string out;
  for (char c : value) {
    if (c == '\0') continue;  // no shell word can hold it
    if (special.find(c) != std::string_view::npos) {
      out += escape;
      if (escape == "\\") out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// `value` as data in `context`: inside the sysop's own quotes it stays one
// piece of the quoted word; outside them it becomes quoted words.
std::string AsData(std::string_view value, FkeyCommand::Words words, ShellContext& context) {
  std::string out;
  if (context.escaped) {
    // The backslash meant the code's "*"; a backslash-newline vanishes in
    // /bin/sh, so it cannot escape the quoting that follows.
    out += '\n';
    context.escaped = false;
  }
  switch (context.quoting) {
    case ShellContext::kSingleQuoted:
      return out + Escaped(value, "'", "'\\''");
    case ShellContext::kDoubleQuoted:
      return out + Escaped(value, "\\\"$`", "\\");
    case ShellContext::kPlain:
      break;
  }
  const std::string clean = Escaped(value, "", "");
  return out + (words == FkeyCommand::Words::kAtBlanks ? BlankSeparatedWords(clean) : Word(clean));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

size_t FindCode(std::string_view text, char code) {
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '*' && Upper(text[at + 1]) == Upper(code)) return at;
  }
  return std::string_view::npos;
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

std::string FkeyCommand::shell_text() const {
  std::string out;
  ShellContext context;
  for (const Piece& piece : pieces_) {
    if (piece.from_sysop) {
      out += piece.text;
      context.take(piece.text);
    } else {
      out += AsData(piece.text, piece.words, context);
    }
  }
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
