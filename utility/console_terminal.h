// The utility's terminal on the real console: waits are one poll() on the
// console's input with the key decoder's time-out, never a spin.
#pragma once

#include <optional>

#include "common/console/console.h"
#include "utility/utility_terminal.h"

namespace yakka::cfg {

class ConsoleTerminal : public UtilityTerminal {
 public:
  ConsoleTerminal(Console& console, Speaker& speaker, const Clock& clock)
      : console_(console), speaker_(speaker), clock_(clock) {}

  CellBuffer& screen() override { return console_.screen(); }
  void present() override { console_.present(); }
  bool monochrome() const override { return console_.monochrome(); }
  std::optional<Key> poll_key() override;
  Key wait_key() override;
  void sleep_until(int64_t monotonic_ms) override;
  void animation_step() override;
  Speaker& speaker() override { return speaker_; }
  const Clock& clock() const override { return clock_; }
  int run_command(const std::string& command) override;

 private:
  // Waits up to `timeout_ms` (-1 for ever) for input; false when the
  // terminal has gone.
  bool wait_input(int timeout_ms);
  void check_stop() const;

  Console& console_;
  Speaker& speaker_;
  const Clock& clock_;
};

}  // namespace yakka::cfg
