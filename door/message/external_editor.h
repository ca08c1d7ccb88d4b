// The host BBS's full-screen editor, for callers whose record asks for it.
// It is the sysop's own program, named in CONFIG.RA; the door hands it the
// terminal and expects the text back in the message file.
#pragma once

#include <cstdint>
#include <string>

#include "door/output/terminal.h"

namespace yakka {

// The command line: the editor, the port number, the baud rate, the
// caller's minutes left and 300. Only the editor's name (a path, quoted as
// one word) comes from outside, and that from the sysop's CONFIG.RA.
std::string ExternalEditorCommand(const std::string& editor_path, int port, int32_t baud,
                                  int minutes_left);

enum class EditorOutcome {
  kSave,         // it left the message file
  kDiscard,      // it ran and left none
  kUnavailable,  // CONFIG.RA names none, or it could not start (logged why)
};

// Why the shell could not start the editor, from its exit status; "" when
// the editor ran.
std::string EditorStartFailure(int status);

// Runs the editor and waits for it.
EditorOutcome RunExternalEditor(Terminal& terminal, const std::string& message_file);

}  // namespace yakka
