#include "utility/console_terminal.h"

#include <poll.h>

#include <algorithm>

#include "common/console/command_runner.h"
#include "common/console/handed_over_terminal.h"

namespace yakka::cfg {
namespace {

// Each step of an exploding window stays on screen this long: visible, yet
// a whole box takes well under a tenth of a second.
constexpr int kAnimationStepMs = 6;

}  // namespace

void ConsoleTerminal::check_stop() const {
  if (console_.stop_requested()) throw StopRequested{};
}

bool ConsoleTerminal::wait_input(int timeout_ms) {
  int pending = console_.key_timeout_ms();
  if (pending >= 0) timeout_ms = timeout_ms < 0 ? pending : std::min(timeout_ms, pending);
  pollfd fd{console_.input_fd(), POLLIN, 0};
  int ready = poll(&fd, fd.fd >= 0 ? 1 : 0, timeout_ms);
  return !(ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)));
}

std::optional<Key> ConsoleTerminal::poll_key() {
  check_stop();
  return console_.read_key();
}

Key ConsoleTerminal::wait_key() {
  for (;;) {
    check_stop();
    if (auto key = console_.read_key()) return *key;
    console_.present();
    // Without a keyboard no key can ever come: waiting would never end.
    if (console_.input_fd() < 0 && console_.key_timeout_ms() < 0) throw StopRequested{};
    if (!wait_input(-1)) {
      // A hung-up terminal may still hold the last keys; after them, stop.
      if (auto key = console_.read_key()) return *key;
      throw StopRequested{};
    }
  }
}

void ConsoleTerminal::sleep_until(int64_t monotonic_ms) {
  console_.present();
  for (;;) {
    check_stop();
    int64_t left = monotonic_ms - clock_.monotonic_ms();
    if (left <= 0) return;
    poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 1000)));
  }
}

void ConsoleTerminal::animation_step() {
  console_.present();
  poll(nullptr, 0, kAnimationStepMs);
}

int ConsoleTerminal::run_command(const std::string& command) {
  speaker_.silence();
  // Handed over first, so that the program starts on a cleared screen in 7
  // on 0 and not on what the shell left there.
  console_.suspend();
  WriteOnHandedOverTerminal(console_.tty_fd(), "\x1b[0;37;40m\x1b[2J\x1b[H");
  return RunCommand(console_, command);
}

}  // namespace yakka::cfg
