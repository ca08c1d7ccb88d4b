// A console without a screen or keyboard: nothing is drawn and no key comes.
// Programs fall back to it when they have no terminal; tests and benchmarks
// drive the program logic through it.
#pragma once

#include <memory>

#include "common/console/console.h"

namespace yakka {

std::unique_ptr<Console> OpenHeadlessConsole();
// The same for a program whose standard input, output and error belong to
// someone else (the caller of a door started on the caller's terminal):
// nothing is written there, not even the farewell, and the programs it
// runs get /dev/null in their place.
std::unique_ptr<Console> OpenConsoleOffTerminal();

}  // namespace yakka
