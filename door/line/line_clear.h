// A form feed clears a BBS terminal's screen, but xterm-style terminals take
// it as a line feed. While the caller is in ANSI mode the line adds the
// ANSI clear and home after each one: a terminal that cleared on the form
// feed clears again, one that moved down a line is cleared and homed, and
// both end with the cursor at the top left.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/line/line.h"

namespace yakka {

inline constexpr std::string_view kAnsiClearAndHome = "\x1b[2J\x1b[H";

// `text` as it goes on the line: unchanged without ANSI.
std::string WithAnsiClears(std::string_view text, bool ansi);

class AnsiClearLine : public Line {
 public:
  // `ansi` is the run's ANSI mode, which the sysop may switch during the
  // run; it must outlive the line.
  AnsiClearLine(std::unique_ptr<Line> inner, const bool& ansi) : inner_(std::move(inner)), ansi_(ansi) {}

  void send(std::string_view bytes) override { inner_->send(WithAnsiClears(bytes, ansi_)); }
  uint8_t received() override { return inner_->received(); }
  bool has_received() override { return inner_->has_received(); }
  bool carrier() override { return inner_->carrier(); }
  void set_dtr(bool raise) override { inner_->set_dtr(raise); }
  int poll_fd() const override { return inner_->poll_fd(); }
  void release() override { inner_->release(); }
  void wait_sent(int max_ms) override { inner_->wait_sent(max_ms); }

 private:
  std::unique_ptr<Line> inner_;
  const bool& ansi_;
};

}  // namespace yakka
