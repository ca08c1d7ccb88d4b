// The event log: one line "+ hh:mm:ss  text" appended per event, shared by
// the doors of all nodes. The text is CP437 with no control bytes: line ends
// become blanks, other control bytes caret notation ("^[" for ESC).
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/files/files.h"

namespace yakka {

void WriteLogLine(const Files& files, const std::string& log_file, const Clock& clock,
                  std::string_view text);

}  // namespace yakka
