/*
 * Puts text and frames into the terminal's cell buffer, and times its waits by the terminal's
 * clock.
 */
#include "utility/screen_services.h"

#include <algorithm>

#include "common/screen/framed_window.h"

namespace yakka::cfg {

void ScreenServices::write_at(std::string_view text, int row, int col, Colour colour) {
  screen().put_text(row, col, text, MakeAttr(colour.fg, colour.bg));
}

uint8_t ScreenServices::char_at(int row, int col) const {
  return terminal_.screen().at(row, col).ch;
}

void ScreenServices::framed_window(int x, int y, int w, int h, int style, bool explode,
                                   Colour colour) {
  FramedWindow window;
  // x = 1 with w = 78 gives inner columns 2 to 79, leaving 1 and 80 for the frame.
  window.left = x + 1;
  window.top = y + 1;
  window.right = x + w;
  window.bottom = y + h;
  window.frame_style = style;
  window.mode = explode ? 1 : 0;
  window.fg = colour.fg;
  window.bg = colour.bg;
  window.draw(screen(), [this] { terminal_.animation_step(); });
}

void ScreenServices::wait_ticks(int64_t ticks) {
  const Clock& clock = terminal_.clock();
  // Counted from the tick already running, so a wait of 1 ends at the next tick boundary and may
  // be shorter than a full tick.
  int64_t target = TicksAt(clock.monotonic_ms()) + ticks;
  for (;;) {
    int64_t now = clock.monotonic_ms();
    if (TicksAt(now) >= target) return;
    // Sleeping at least 1 ms keeps the loop moving when the time left comes out as 0.
    terminal_.sleep_until(now + std::max<int64_t>(1, MsUntilTick(now, target)));
  }
}

void ScreenServices::error_beep() {
  Speaker& speaker = terminal_.speaker();
  for (int i = 0; i < 3; ++i) {
    speaker.tone(1500);
    wait_ticks(1);
    speaker.tone(1750);
    wait_ticks(1);
  }
  speaker.silence();
  speaker.song_ended();  // a recording holds no pause after it
}

void ScreenServices::save_screen() { stack_.push(screen()); }

void ScreenServices::restore_screen() { stack_.pop(screen()); }

void ScreenServices::discard_keys() {
  while (terminal_.poll_key()) {
  }
}

}  // namespace yakka::cfg
