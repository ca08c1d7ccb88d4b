// What running an outside program needs of the sysop's terminal: it is
// handed to the program before it starts and taken back when it has ended.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"

namespace yakka {

class TerminalHandOver {
 public:
  virtual ~TerminalHandOver() = default;
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // While handed over: the terminal the program is to run on when it is not
  // this program's own standard input and output (a pty relayed to an
  // attached console), made its controlling terminal; -1 for our own.
  virtual int program_terminal() const { return -1; }
  // While handed over: variables the program's environment takes over from
  // its terminal (TERM of the console it runs for).
  virtual std::vector<std::pair<std::string, std::string>> program_environment() const { return {}; }
  // While the program runs: does what must not wait for it (answering the
  // consoles' socket) for up to `timeout_ms`, returning early once
  // `wake_fd` is readable (the program ended; -1: none).
  virtual void serve_while_handed_over(int wake_fd, int timeout_ms);
  // An orderly end was asked for (SIGTERM, SIGHUP): the program is ended.
  virtual bool stop_requested() const { return false; }
  // The time the stop's grace before the kill is measured on.
  virtual int64_t monotonic_ms() const { return MonotonicMs(); }
};

}  // namespace yakka
