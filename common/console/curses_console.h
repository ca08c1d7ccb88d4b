// The console on a real terminal: the cell buffer drawn with ncursesw in the
// terminal's alternate screen, keys read from standard input by the console
// itself (so that input_fd() can be polled) and decoded by KeyDecoder.
#pragma once

#include <termios.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "common/console/console.h"
#include "common/keyboard/key_decoder.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros

namespace yakka {

class CursesConsole : public Console {
 public:
  // nullptr when the terminal cannot be set up (an unknown TERM, or one
  // that cannot place the cursor, such as TERM=dumb): `why` says which.
  static std::unique_ptr<CursesConsole> Open(std::string* why = nullptr);
  // The smallest terminal that shows the screen: at 24 rows the top row is
  // left out while the bottom row (the status bar) holds anything.
  static constexpr int kMinRows = 24;
  static constexpr int kMinCols = 80;
  ~CursesConsole() override;

  void present() override;
  std::optional<Key> read_key() override;
  bool take_input() override;
  void expect_cursor_report() override;
  int input_fd() const override { return input_fd_; }
  int key_timeout_ms() const override;
  bool monochrome() const override { return colour_mode_ == ColourMode::kMonochrome; }
  void beep() override;
  void suspend() override;
  void resume() override;
  void close(std::string_view farewell) override;
  bool stop_requested() const override;
  int tty_fd() const override { return closed_ ? -1 : 0; }
  // A line of code page 437 text under the screen, on terminals taller than
  // 25 rows (an attached console's name, keys and lights).
  void set_footer(std::string_view text);

 private:
  // 16 colours as 128 pairs; 8 colours with bold for bright; none.
  enum class ColourMode { kSixteen, kEight, kMonochrome };

  CursesConsole() = default;
  void set_up_colours();
  void draw_cell(int row, int col, Cell cell);
  void take_resize();
  void show_too_small();

  ::screen* screen_ = nullptr;
  termios saved_modes_{};
  bool have_saved_modes_ = false;
  ColourMode colour_mode_ = ColourMode::kMonochrome;
  int input_fd_ = 0;
  bool suspended_ = false;
  bool closed_ = false;
  KeyDecoder decoder_;

  // What the terminal shows now, so present() sends only what changed.
  CellBuffer shown_;  // a copy of the buffer last drawn, generations and all
  bool shown_valid_ = false;
  int shown_row_ = 0;
  int shown_col_ = 0;
  int shown_visibility_ = -1;  // curs_set() value last given
  int shown_top_ = 0;          // screen rows left out at the top
  std::string footer_;
  bool footer_shown_ = false;
  bool too_small_shown_ = false;
};

}  // namespace yakka
