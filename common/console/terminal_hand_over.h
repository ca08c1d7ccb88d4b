// What running an outside program needs of the sysop's terminal: it is
// handed to the program before it starts and taken back when it has ended.
#pragma once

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
};

}  // namespace yakka
