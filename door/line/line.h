// The caller's line, in place of the FOSSIL driver: a serial port, another
// tty such as a pty, an inherited descriptor (fd:N) or a telnet socket
// (telnet:fd:N). Never blocks the door.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/environment.h"
#include "common/host/line_names.h"

namespace yakka {

class Line {
 public:
  virtual ~Line() = default;
  // Sends what it can; a caller who stopped reading costs a short, bounded
  // wait before characters are given up.
  virtual void send(std::string_view bytes) = 0;
  // A received character, never waiting; 0 when none is waiting.
  virtual uint8_t received() = 0;
  // True when a received character is waiting (without taking it). A CR
  // that may still get its LF first waits a moment for it (at most
  // EnterFold::kWithCrMs after it was read).
  virtual bool has_received() = 0;
  // True when a received character can be taken at once, without that
  // moment's wait; for a reader deciding whether more is on its way.
  virtual bool ready() { return has_received(); }
  // True when nothing but such a CR is left: the next has_received(),
  // received() or waiting() waits for its LF.
  virtual bool holds_cr() { return false; }
  // The received characters already in the line's buffer, without taking
  // them, for a reader that takes many at once; valid until the next call
  // on the line. Empty for a line that hands them out one at a time only:
  // received() always works.
  virtual std::string_view waiting() { return {}; }
  // Takes the first `count` characters of waiting().
  virtual void take(size_t count) {
    for (size_t i = 0; i < count; ++i) received();
  }
  virtual bool carrier() = 0;
  virtual void set_dtr(bool raise) = 0;
  // Descriptor to poll for received characters and hang-ups; -1 for none.
  virtual int poll_fd() const = 0;
  // Gives the line back (the FOSSIL release).
  virtual void release() = 0;
  // Waits until what was sent has left for the caller, while it keeps
  // moving, for at most `max_ms`; for a hang-up that should let the caller
  // see the last screen first. Lines without an output queue return at once.
  virtual void wait_sent(int max_ms) { (void)max_ms; }
  // Around an outside program started by the door, which may inherit the
  // descriptor: programs expect it in blocking mode, and the door takes it
  // back with its own settings afterwards.
  virtual void hand_over() {}
  virtual void take_back() {}
};

// The line handed over for as long as it lives (null: no line).
class LineHandedOver {
 public:
  explicit LineHandedOver(Line* line) : line_(line) {
    if (line_ != nullptr) line_->hand_over();
  }
  ~LineHandedOver() {
    if (line_ != nullptr) line_->take_back();
  }
  LineHandedOver(const LineHandedOver&) = delete;
  LineHandedOver& operator=(const LineHandedOver&) = delete;

 private:
  Line* line_;
};

// The longest a send() waits in all for a caller who stopped reading.
inline constexpr int kSendWaitMs = 100;

// The line for local mode: touches nothing, carrier always present.
std::unique_ptr<Line> OpenLocalLine();
// Opens the line for COM`port` at `baud`: YAKKA_COMn names it, default
// /dev/ttyS(n-1). nullptr when it cannot be opened or set up.
std::unique_ptr<Line> OpenLine(const Environment& env, int port, int32_t baud);

// What YAKKA_COMn makes of COM`port`: its value, else /dev/ttyS(n-1);
// empty for COM0 without a value.
std::string LineNameFor(const Environment& env, int port);

}  // namespace yakka
