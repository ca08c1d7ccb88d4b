// The sysop's alert commands (a page, a stored message): started without
// waiting, so a sysop away from the console hears of the caller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "door/output/terminal.h"

namespace yakka {

using AlertValues = std::vector<std::pair<std::string, std::string>>;

// Runs `command` with YAKKA_NODE and `values` as its only way to see the
// caller's texts: environment variables, never part of the command line. A
// failure is logged as "<what> failed: ..." and changes nothing else.
void StartSysopAlert(Terminal& terminal, const std::string& command, const std::string& what,
                     const AlertValues& values);

}  // namespace yakka
