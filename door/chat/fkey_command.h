// The command line of an F-key: the sysop's text with the caller's data
// put in for the codes *A *B *P *S *T *U and *V (either case, the first
// occurrence of each). The line runs through /bin/sh, and names and the *V
// answer come from outside, so values never become part of the text the
// shell parses: each one is a positional parameter, and the text holds only
// a reference to it ("${1}"), quoted to suit the place the sysop put the
// code. Inside $(...) or backquotes quoting starts over, which is why
// quoting the value itself cannot be made safe there; a reference stays data
// however deep it sits. Codes are looked for only in the sysop's own text,
// never inside a value already put in, so a name holding "*V" is the
// caller's name and nothing else; a code left in the text (a second *U, an
// unanswered *V) reaches the program as written, never as a file pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/door_state.h"

namespace yakka {

class FkeyCommand {
 public:
  // How a value is split into shell words where the sysop wrote its code
  // outside quotes.
  enum class Words {
    kAtBlanks,  // a name: each blank-separated word its own argument
    kWhole,     // one argument, blanks and all
  };

  // What /bin/sh gets: `script` for -c, `arguments` as $1, $2, ...
  struct ShellLine {
    std::string script;
    std::vector<std::string> arguments;
  };

  explicit FkeyCommand(std::string_view sysop_text);

  // True when the sysop's text still holds `code` ('A' .. 'V', either case
  // matches).
  bool contains(char code) const;
  // Puts `value` in for the first `code` of the sysop's text; false (and
  // nothing changed) when there is none.
  bool put(char code, std::string_view value, Words words);

  // The line to run.
  ShellLine shell_line() const;
  // The line as the log and the sysop's screen show it: the sysop's text
  // with the values written in as they are, for the sysop to read.
  std::string logged_text() const;

 private:
  struct Piece {
    std::string text;
    bool from_sysop;
    Words words;
  };
  std::vector<Piece> pieces_;
};

// The codes the door fills in at once, in their order *A *B *P *S *T *U.
FkeyCommand FkeyCommandFor(std::string_view sysop_text, const DoorState& state);

}  // namespace yakka
