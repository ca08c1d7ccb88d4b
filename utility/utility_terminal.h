// What the utility needs of the sysop's console: the cell buffer, keys,
// the speaker and the clock, and the waits between them. ConsoleTerminal
// is the real one; tests drive a scripted one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/screen/cell_buffer.h"
#include "common/clock.h"
#include "common/keyboard/key.h"
#include "common/speaker/speaker.h"

namespace yakka::cfg {

// Thrown from a wait when the sysop's terminal asked the program to end
// (a signal, or the terminal went away): the program ends without saving.
struct StopRequested {};

class UtilityTerminal {
 public:
  virtual ~UtilityTerminal() = default;

  virtual CellBuffer& screen() = 0;
  // Shows the buffer on the terminal.
  virtual void present() = 0;
  virtual bool monochrome() const = 0;

  // A key typed already, taken without waiting.
  virtual std::optional<Key> poll_key() = 0;
  // Shows the screen and waits for the next key.
  virtual Key wait_key() = 0;
  // Waits until the monotonic clock reaches `monotonic_ms`; typed keys stay
  // queued.
  virtual void sleep_until(int64_t monotonic_ms) = 0;
  // Shows the screen and pauses briefly, between the steps of an animation.
  virtual void animation_step() = 0;

  virtual Speaker& speaker() = 0;
  virtual const Clock& clock() const = 0;

  // Runs a command line with the terminal handed over, on a cleared screen
  // in 7 on 0; its exit status.
  virtual int run_command(const std::string& command) = 0;
};

}  // namespace yakka::cfg
