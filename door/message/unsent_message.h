// A message the caller saved but the base would not take (a full disk, a
// lock held past the wait, a missing directory, any error of the store) is
// not lost: its header fields and lines go into a plain text file of their
// own in the system directory, which the sysop can read or store by hand.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/files/files.h"
#include "door/message/message_base.h"

namespace yakka {

// "YAKKA-UNSENT-yyyymmdd-hhmmss.TXT", with "-2", "-3" ... before the
// extension when a file of that name is there already: one file a message,
// never one written over.
std::string UnsentMessageName(const LocalTime& when, int attempt);

// The file's text: "From    : ", "To      : ", "Subject : ", "Board   : "
// and "Written : mm-dd-yy hh:mm:ss" lines, for a message the door ended in
// the middle of a "Cut off : " line with `cut_off` (why), an empty line,
// then the message file as the caller left it (lines ending CR LF).
std::string UnsentMessageText(const MessageToStore& message, const LocalTime& when,
                              std::string_view lines, std::string_view cut_off = "");

// Keeps `message` beside the door's other files in `system_directory`,
// removes the message file and logs where; when even that fails, logs why
// (the message file then stays where the editor left it). `cut_off` says
// why the door ended while the caller still typed, "" for a message the
// caller saved. Never throws: it runs while the error or end of the door
// is on its way out.
void KeepUnsentMessage(const Files& files, const Clock& clock, const std::string& log_file,
                       const std::string& system_directory, const MessageToStore& message,
                       std::string_view cut_off = "") noexcept;

}  // namespace yakka
