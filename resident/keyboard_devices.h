// The keyboards whose input devices yakkatsr watches for the hot key.
#pragma once

#include <string>
#include <vector>

#include "common/environment.h"
#include "resident/hot_key.h"

namespace yakka {

// $YAKKATSR_KEYBOARD when set (empty: no keyboard), else every keyboard in
// /dev/input/by-path, in name order.
std::vector<std::string> KeyboardPaths(const Environment& env);

struct Keyboard {
  int fd = -1;
  std::string path;
  HotKeyDecoder decoder;
};

// Opens a keyboard device for reading without blocking; never grabs it, so
// every key still reaches the console. A FIFO (recorded events) is opened
// for reading and writing, so that it does not report a hang-up each time
// a writer has gone. -1 with `error` set when it cannot be opened.
int OpenKeyboard(const std::string& path, std::string* error);

}  // namespace yakka
