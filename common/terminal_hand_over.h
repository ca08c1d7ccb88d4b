// What running an outside program needs of the sysop's terminal: it is
// handed to the program before it starts and taken back when it has ended.
#pragma once

namespace yakka {

class TerminalHandOver {
 public:
  virtual ~TerminalHandOver() = default;
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace yakka
