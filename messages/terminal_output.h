// Where yakkamsg's text goes: straight to standard output, or through the
// sysop's pager ($PAGER, else less) when standard output is a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace yakka {

// The terminal's width for wrapping; 79 when standard output is no terminal.
size_t OutputWidth();

// Writes `text`; through the pager when `page` and standard output is a
// terminal. False when standard output cannot be written.
bool WriteOutput(const std::string& text, bool page);

}  // namespace yakka
