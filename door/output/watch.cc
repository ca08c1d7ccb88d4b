#include "door/output/watch.h"

#include "door/door_error.h"
#include "common/host/formatters.h"
#include "door/output/local_writer.h"
#include "door/output/status_bar.h"

namespace yakka {

void Watch::enable(int64_t now_ms) {
  enabled_ = true;
  next_due_ms_ = now_ms + kPeriodMs;
}

void Watch::run_if_due(int64_t now_ms) {
  if (!enabled_ || now_ms < next_due_ms_) return;
  // A late pass (a long step ran) is not made up for: once is enough.
  next_due_ms_ = now_ms + kPeriodMs;
  run();
}

void Watch::run() {
  Console& console = *services_.console;
  const std::string minute = ZeroPadded(2, services_.clock->now().minute);
  if (minute != state_.run.last_minute) {
    state_.run.last_minute = minute;
    // The redraw leaves the local colour at 7 on 0; put back the colour of
    // the text being mirrored, or the sysop's copy would turn grey mid-line
    // once a minute while the caller's stays in colour.
    const uint8_t attr = console.ansi().attr();
    DrawStatusBar(console, state_, services_.clock->now());
    console.ansi().set_attr(attr);
  }
  if (state_.run.local_mode || services_.line == nullptr) return;
  if (services_.line->carrier()) return;
  carrier_lost();
}

void Watch::carrier_lost() {
  enabled_ = false;
  Console& console = *services_.console;
  console.ansi().set_attr(MakeAttr(7, 0));
  console.screen().fill(1, 1, kScreenRows, kScreenCols, ' ', MakeAttr(7, 0));
  console.screen().set_cursor(1, 1);
  console.beep();
  const std::string message = "Carrier lost";
  LocalWrite(console, message);
  console.present();
  throw DoorEnd{message};
}

}  // namespace yakka
