// Where /bin/sh stands after a piece of a command line: outside quotes,
// inside double or single quotes, inside $((...)). Command substitutions
// ($(...) and backquotes) start their quoting over, so the nesting is kept
// as a stack. It follows what F-key texts hold; a text it reads wrongly
// only changes how a value is quoted, never whether it is data.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace yakka {

class ShellPosition {
 public:
  enum class Place {
    kWords,         // outside quotes: blanks split words
    kDoubleQuoted,  // inside "...": one piece of a word, expansions still work
    kSingleQuoted,  // inside '...': nothing is special but the closing quote
    kArithmetic,    // inside $((...)): a value must stay unquoted
  };

  // Moves past `text`.
  void take(std::string_view text);

  Place place() const;
  // A backslash outside single quotes waits for the character it escapes.
  bool escaping() const { return escaping_; }
  // The escaped character was not the sysop's (a value came instead).
  void drop_escape() { escaping_ = false; }

 private:
  enum class Frame : uint8_t {
    kTop,
    kSubstitution,  // $( ... )
    kArithmetic,    // $(( ... ))
    kBackquote,     // ` ... `
    kParameter,     // ${ ... }
    kDouble,
    kSingle,
  };
  struct Level {
    Frame frame;
    int parentheses = 0;  // open ( inside a substitution or arithmetic
  };

  void step(char c);
  void close_backquote();
  bool in_backquote() const;

  std::vector<Level> levels_{{Frame::kTop}};
  bool escaping_ = false;
  bool dollar_ = false;  // the last character was an unescaped $
  bool opened_ = false;  // the last characters were $( : a second ( makes $((
};

}  // namespace yakka
