/*
 * Reads shell text character by character and keeps a stack of the quotes and substitutions still
 * open; the innermost one decides what place() answers. The stack and the flags for a pending
 * backslash, "$" or "$(" outlive a call of take(), so a text may be fed in pieces cut anywhere.
 * The bottom level is never popped, which keeps levels_.back() valid.
 */
#include "door/chat/shell_position.h"

namespace yakka {

void ShellPosition::take(std::string_view text) {
  for (char c : text) step(c);
}

// Only the innermost level counts: after "$( inside double quotes the answer is kWords again,
// because a substitution starts its own quoting.
ShellPosition::Place ShellPosition::place() const {
  switch (levels_.back().frame) {
    case Frame::kDouble: return Place::kDoubleQuoted;
    case Frame::kSingle: return Place::kSingleQuoted;
    case Frame::kArithmetic: return Place::kArithmetic;
    case Frame::kTop:
    case Frame::kSubstitution:
    case Frame::kBackquote:
    case Frame::kParameter: break;
  }
  return Place::kWords;
}

bool ShellPosition::in_backquote() const {
  for (const Level& level : levels_) {
    if (level.frame == Frame::kBackquote) return true;
  }
  return false;
}

// The shell finds a backquote's end before it parses what is inside, so
// the end closes whatever was left open within.
void ShellPosition::close_backquote() {
  while (levels_.back().frame != Frame::kBackquote) levels_.pop_back();
  levels_.pop_back();
}

// In $((1+2)) the first ( pushes a substitution and the second turns that same level into
// arithmetic. The first closing ) turns it back, and the second pops it.
void ShellPosition::step(char c) {
  const bool after_dollar = dollar_;
  const bool after_open = opened_;
  dollar_ = false;
  opened_ = false;
  // A push may move the vector's storage, so no branch uses this reference after pushing.
  Level& level = levels_.back();

  // Tested before escapes, since a backslash or $ is plain text within single quotes.
  if (level.frame == Frame::kSingle) {
    if (c == '\'') levels_.pop_back();
    else if (c == '`' && in_backquote()) close_backquote();
    return;
  }
  // The flags are already cleared here, so in \$( the escaped $ opens no substitution.
  if (escaping_) {
    escaping_ = false;
    return;
  }
  if (after_open && c == '(') {
    level.frame = Frame::kArithmetic;
    return;
  }
  if (after_dollar && c == '(') {
    levels_.push_back({Frame::kSubstitution});
    opened_ = true;
    return;
  }
  if (after_dollar && c == '{') {
    levels_.push_back({Frame::kParameter});
    return;
  }
  switch (c) {
    case '\\': escaping_ = true; return;
    case '$': dollar_ = true; return;
    case '`':
      if (in_backquote()) close_backquote();
      else levels_.push_back({Frame::kBackquote});
      return;
    case '"':
      if (level.frame == Frame::kDouble) levels_.pop_back();
      else levels_.push_back({Frame::kDouble});
      return;
    default: break;
  }
  if (level.frame == Frame::kDouble) return;  // nothing else is special there
  switch (c) {
    case '\'': levels_.push_back({Frame::kSingle}); return;
    case '}':
      if (level.frame == Frame::kParameter) levels_.pop_back();
      return;
    case '(':
      if (level.frame == Frame::kSubstitution || level.frame == Frame::kArithmetic) ++level.parentheses;
      return;
    case ')':
      if (level.frame != Frame::kSubstitution && level.frame != Frame::kArithmetic) return;
      // Plain parentheses are counted so that in $(a (b) c) the inner ) only lowers the count and
      // the last one ends the substitution.
      if (level.parentheses > 0) {
        --level.parentheses;
      } else if (level.frame == Frame::kArithmetic) {
        level.frame = Frame::kSubstitution;  // the first of the closing "))"
      } else {
        levels_.pop_back();
      }
      return;
    default: return;
  }
}

}  // namespace yakka
