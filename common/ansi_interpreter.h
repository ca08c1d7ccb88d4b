// The PC's ANSI driver: console output with escape sequences carried out on
// a CellBuffer. It understands what BBS text and ANSI art use (SGR colours,
// cursor position and moves, save and restore, clear screen, clear to end of
// line) and swallows every other sequence, so bytes that came from a caller
// never reach the sysop's terminal raw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/cell_buffer.h"

namespace yakka {

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(CellBuffer& screen);

  // Carries out the bytes at the buffer's cursor in the current attribute.
  // A sequence split across calls is continued by the next call.
  void write(std::string_view bytes);

  uint8_t attr() const { return attr_; }
  void set_attr(uint8_t attr) { attr_ = attr; }

  // Called for each BEL (code 7) written.
  void on_bell(std::function<void()> bell) { bell_ = std::move(bell); }

 private:
  void put_char(uint8_t ch);
  void control(uint8_t ch);
  void finish_csi(uint8_t final_byte);
  void select_graphic_rendition();
  void line_feed();

  enum class State { kText, kEscape, kCsi, kString, kStringEscape };

  CellBuffer& screen_;
  uint8_t attr_ = 0x07;
  State state_ = State::kText;
  std::string params_;
  int saved_row_ = 1;
  int saved_col_ = 1;
  std::function<void()> bell_;
};

}  // namespace yakka
