// A console without a screen or keyboard: nothing is drawn and no key comes.
// Programs fall back to it when they have no terminal; tests and benchmarks
// drive the program logic through it.
#pragma once

#include <memory>

#include "common/console/console.h"

namespace yakka {

std::unique_ptr<Console> OpenHeadlessConsole();

}  // namespace yakka
