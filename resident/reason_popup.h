// The pop-up: the last reason for chat on the two bottom rows of the text
// screen for the display time, then the screen as it was.
#pragma once

#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/files/path_resolver.h"
#include "resident/reason_file.h"
#include "resident/text_screen.h"

namespace yakka {

struct PopupSettings {
  std::string system_directory;  // absolute, ending in "/"
  std::string screen_path;
  uint8_t attribute = 31;
  int64_t ticks = 54;  // PC clock ticks the reason stays
};

// The cells of the pop-up on a screen of `rows` x `cols`: line 1 on the
// second-last row and line 2 on the last, from column 1. A wider screen gets
// the rest of those rows blank in the pop-up colour, a narrower one the
// start of each line; a one-row screen shows line 1 only.
struct PopupRows {
  int first_row = 0;
  std::string pairs;  // whole rows from first_row to the bottom
};
PopupRows LayOutPopup(const ReasonLines& lines, uint8_t attribute, int rows, int cols);

class ReasonPopup {
 public:
  ReasonPopup(PopupSettings settings, PathResolver resolver, const Clock& clock)
      : settings_(std::move(settings)), resolver_(std::move(resolver)), clock_(clock) {}

  // Reads YAKKA.RSN, saves the screen and writes the two lines. False, with
  // `error` set, when the screen cannot be used; nothing is shown then.
  bool start(std::string* error);
  bool active() const { return active_; }
  // Milliseconds until the display time is over (0 when it is).
  int64_t ms_left() const;
  // Puts back every cell the pop-up still holds, also after the screen has
  // scrolled; a cell that the foreground program has written since keeps
  // the newer contents.
  void finish();

 private:
  PopupSettings settings_;
  PathResolver resolver_;
  const Clock& clock_;
  bool active_ = false;
  int64_t end_tick_ = 0;
  TextScreen screen_;
  ScreenCells saved_;
  PopupRows shown_;
};

}  // namespace yakka
