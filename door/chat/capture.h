// Capture: a raw transcript of what the door sends to the caller, appended
// to the capture file one output behind. A text waits in the buffer until
// the next text comes, and the buffer is written only once it holds a line
// end or a form feed. Suspended while split-screen mode is on. The file
// stays open from its first line on, until its name leads elsewhere (the
// sysop moved, removed or replaced it): then a new file is made under the name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/files/files.h"
#include "door/door_state.h"
#include "door/output/terminal.h"

namespace yakka {

inline constexpr const char* kDefaultCaptureFile = "YAKKA.CAP";

class Capture {
 public:
  Capture(const DoorState& state, const Files& files) : state_(&state), files_(&files) {}
  // Writes out the lines still held, as the file itself does at its end.
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The capture step for a text just sent.
  void operator()(std::string_view text);
  // Writes out the lines the file's buffer holds.
  void flush();
  const std::string& buffer() const { return buffer_; }

 private:
  std::string file_name() const;
  // The open file was made under the name file_name() gives now.
  bool names_open_file() const;
  void write_buffer();

  const DoorState* state_;
  const Files* files_;
  // Whole lines held for the file until this much is there, or a flush.
  static constexpr size_t kBlock = 64 << 10;

  std::unique_ptr<AppendingFile> file_;
  std::string lines_;  // for file_, not handed to it yet
  std::string buffer_;
  bool line_ended_ = false;  // the buffer holds a line end or a form feed
};

// From here on every text the terminal sends goes through capture, and
// what is captured reaches the file whenever the terminal catches up with
// its input (every line typed, a paste in pieces of a few KB) and at the
// end of the run.
void AttachCapture(Terminal& terminal);

}  // namespace yakka
