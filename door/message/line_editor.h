// The door's own line editor: numbered lines of at most 70 characters with
// word wrap, and an options menu to save, delete, continue, list or quit.
// Each finished line goes straight to the message file, so the file always
// holds exactly the lines before the one being typed.
#pragma once

#include <string>

#include "door/output/terminal.h"

namespace yakka {

inline constexpr int kEditorLineWidth = 70;
// The line numbers have two digits, and a deletion takes two: the editor
// takes no line past this one.
inline constexpr int kEditorMaxLines = 99;
// Scratch file of a deletion, beside the message file; it exists only while
// a line is deleted.
inline constexpr const char* kDeletionScratchFile = "$TMP$.MSG";

// Lets the caller write the message into `message_file` (created anew);
// true when the caller chose to save it. On quit the file stays as it is.
bool RunLineEditor(Terminal& terminal, const std::string& message_file);

}  // namespace yakka
