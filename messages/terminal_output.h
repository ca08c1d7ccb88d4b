// Where yakkamsg's text goes: straight to standard output, or through the
// sysop's pager ($PAGER, else less) when standard output is a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yakka {

// The terminal's width for wrapping; 79 when standard output is no terminal.
size_t OutputWidth();

// Writes `text`; through the pager when `page` and standard output is a
// terminal. False when standard output cannot be written.
bool WriteOutput(const std::string& text, bool page);

// Text written to standard output as it is made (never through the
// pager), for output that grows with the base.
class StreamedOutput {
 public:
  void write(std::string_view text);
  // False when any of it could not be written.
  bool finish();

 private:
  bool failed_ = false;
};

}  // namespace yakka
