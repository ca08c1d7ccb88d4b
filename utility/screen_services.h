// The utility's screen services on the 80 x 25 cell buffer: colour pairs
// for colour and monochrome displays, direct writes, framed windows, the
// five-slot screen stack, the error beep, and keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/keyboard/key.h"
#include "common/screen/screen_stack.h"
#include "utility/utility_terminal.h"

namespace yakka::cfg {

// Foreground 0-31 (16-31 blinking) on background 0-7.
struct Colour {
  int fg = 7;
  int bg = 0;
};

inline bool IsChar(Key key, uint8_t ch) { return !key.extended() && key.ch == ch; }
inline bool IsScan(Key key, uint8_t code) { return key.extended() && key.scan == code; }

class ScreenServices {
 public:
  explicit ScreenServices(UtilityTerminal& terminal) : terminal_(terminal) {}

  UtilityTerminal& terminal() { return terminal_; }
  CellBuffer& screen() { return terminal_.screen(); }

  // Asked afresh for every element drawn.
  bool colour_display() const { return !terminal_.monochrome(); }
  Colour pick(Colour colour, Colour mono) const { return colour_display() ? colour : mono; }

  // Writes without moving the cursor; clipped at the screen's edge.
  void write_at(std::string_view text, int row, int col, Colour colour);
  uint8_t char_at(int row, int col) const;
  // Inner area columns x+1..x+w, rows y+1..y+h; the frame around it.
  void framed_window(int x, int y, int w, int h, int style, bool explode, Colour colour);

  // Three times 1500 Hz then 1750 Hz, one clock tick each.
  void error_beep();
  // Waits until `ticks` PC clock ticks have passed.
  void wait_ticks(int64_t ticks);

  void save_screen();
  void restore_screen();
  int stack_depth() const { return stack_.depth(); }

  Key wait_key() { return terminal_.wait_key(); }
  std::optional<Key> poll_key() { return terminal_.poll_key(); }
  // Type-ahead is lost: every key waiting is dropped.
  void discard_keys();

 private:
  UtilityTerminal& terminal_;
  ScreenStack stack_;
};

}  // namespace yakka::cfg
