// A form feed clears a BBS terminal's screen, but xterm-style terminals take
// it as a line feed. While the caller is in ANSI mode the line adds the
// ANSI clear and home after each one: a terminal that cleared on the form
// feed clears again, one that moved down a line is cleared and homed, and
// both end with the cursor at the top left.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/line/layered_line.h"

namespace yakka {

inline constexpr std::string_view kAnsiClearAndHome = "\x1b[2J\x1b[H";

// `text` as it goes on the line: unchanged without ANSI.
std::string WithAnsiClears(std::string_view text, bool ansi);

class AnsiClearLine : public LayeredLine {
 public:
  // `ansi` is the run's ANSI mode, which the sysop may switch during the
  // run; it must outlive the line.
  AnsiClearLine(std::unique_ptr<Line> inner, const bool& ansi) : LayeredLine(std::move(inner)), ansi_(ansi) {}

  void send(std::string_view bytes) override { inner().send(WithAnsiClears(bytes, ansi_)); }

 private:
  const bool& ansi_;
};

}  // namespace yakka
