// Display files: sysop-made screens NAME.ANS (for callers with ANSI) and
// NAME.ASC (for the rest) in the display-file directory of CONFIG.RA.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "door/door_state.h"

namespace yakka {

class Terminal;

// The file shown for `base_name` in the caller's ANSI mode.
std::string DisplayFileName(const DoorState& state, std::string_view base_name);

// Sends file `name` line by line through send text, each line with a line
// end, reading it a piece at a time. `after_line` (when given) runs after
// each line; false stops the file there.
void SendFileLines(Terminal& terminal, const std::string& name, bool local_echo,
                   const std::function<bool()>& after_line = nullptr);

// Sends the file line by line to both sides through send text, so control
// and pause codes work in it. S or s from either keyboard stops it after
// the current line. False, and nothing shown, when the file is missing.
bool ShowDisplayFile(Terminal& terminal, std::string_view base_name);

}  // namespace yakka
