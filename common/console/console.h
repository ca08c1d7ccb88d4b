// The sysop's console: the 80 x 25 cell buffer, the keyboard and the bell.
// CursesConsole draws the buffer on the terminal with ncursesw; the headless
// console (no terminal on standard input) keeps the buffer and never gives a
// key. Programs draw into screen() and call present() when a frame is done.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/screen/ansi_interpreter.h"
#include "common/screen/cell_buffer.h"
#include "common/keyboard/key.h"
#include "common/console/terminal_hand_over.h"

namespace yakka {

class Console : public TerminalHandOver {
 public:
  Console() : ansi_(screen_) {}
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  CellBuffer& screen() { return screen_; }
  AnsiInterpreter& ansi() { return ansi_; }
  // Console output: the bytes go through the ANSI interpreter.
  void write(std::string_view text) { ansi_.write(text); }

  // Shows the buffer on the terminal (only what changed).
  virtual void present() = 0;
  // A typed key, never waiting.
  virtual std::optional<Key> read_key() = 0;
  // Takes what was typed into the keys to come, without giving one, so
  // that keys typed while the program is busy keep the time they came at
  // (an Escape is told from Alt by it). False when nothing was taken.
  virtual bool take_input() { return false; }
  // The terminal owes the answer to a cursor position request, asked while
  // it was handed over: when it comes it is no key.
  virtual void expect_cursor_report() {}
  // Descriptor to poll for typed keys; -1 when no key can ever come.
  virtual int input_fd() const = 0;
  // Milliseconds until read_key() may give a key without more input (a
  // lone Escape), -1 when none is pending. Add it to every poll timeout.
  virtual int key_timeout_ms() const = 0;
  // A terminal without colours, or NO_COLOR set.
  virtual bool monochrome() const = 0;
  // The local beep: the terminal's bell.
  virtual void beep() = 0;
  // Hands the terminal to a child program and takes it back afterwards.
  void suspend() override = 0;
  void resume() override = 0;
  // Restores the terminal for good. `farewell` is printed on the normal
  // screen afterwards, so a message that ended the program stays readable.
  virtual void close(std::string_view farewell) = 0;
  // True once SIGTERM, SIGHUP, SIGINT or SIGQUIT has asked for an orderly end.
  bool stop_requested() const override = 0;
  // The terminal's descriptor (for the keyboard lock ioctls), or -1.
  virtual int tty_fd() const = 0;
  // False when nobody can see the buffer (no terminal): animations then
  // skip their pauses.
  virtual bool shows_screen() const { return true; }

 private:
  CellBuffer screen_;
  AnsiInterpreter ansi_;
};

// A CursesConsole when standard input is a terminal, else a headless one.
std::unique_ptr<Console> OpenConsole();

}  // namespace yakka
