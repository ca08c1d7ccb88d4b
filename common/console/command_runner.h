// Running outside programs (F-key commands, editors, the sysop's shell)
// with the terminal handed over to them and taken back afterwards.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/console/terminal_hand_over.h"

namespace yakka {

// Runs `command` through /bin/sh -c and waits for it; the exit status, or
// -1 when it could not be started.
int RunCommand(TerminalHandOver& terminal, const std::string& command);
// The same with `arguments` as the script's $1, $2, ...: values from
// outside reach the script as data, never as text the shell parses.
int RunCommand(TerminalHandOver& terminal, const std::string& script,
               const std::vector<std::string>& arguments);
// Runs $SHELL (else /bin/sh) interactively.
int RunShell(TerminalHandOver& terminal);

// Starts `command` through /bin/sh -c and does not wait for it. `variables`
// are added to its environment; its standard input, output and error are
// /dev/null (the door's may be the caller's line) and it keeps none of this
// program's other descriptors. When it cannot be started or ends with a
// failure, `failed` is called with the reason - in a helper process, which
// may do no more than write a log line. False when no process could be made
// (`failed` was then called here).
bool StartDetached(const std::string& command,
                   const std::vector<std::pair<std::string, std::string>>& variables,
                   const std::function<void(const std::string&)>& failed);

// `text` quoted for /bin/sh so that it stays one word of data.
std::string ShellQuote(const std::string& text);

}  // namespace yakka
