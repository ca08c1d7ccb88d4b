// Running outside programs (F-key commands, editors, the sysop's shell)
// with the terminal handed over to them and taken back afterwards.
#pragma once

#include <string>
#include <vector>

#include "common/terminal_hand_over.h"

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

// `text` quoted for /bin/sh so that it stays one word of data.
std::string ShellQuote(const std::string& text);

}  // namespace yakka
