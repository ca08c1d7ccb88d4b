// A program handed over to an attached console: it runs on a pty, and a
// thread relays between the pty and that console's socket while the door's
// own loop is blocked waiting for the program. The console gets the
// program's output as output frames and sends back input frames; it owns
// the relay's side of the connection until finish().
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "common/sharing/console_protocol.h"

namespace yakka {

class ConsolePtyRelay {
 public:
  // Opens a pty of `size` and starts relaying. `reader` and `queued` are the
  // connection's frame reader and its output queue (bytes not yet written
  // to `socket_fd`); the relay uses them until finish(). nullptr with
  // `error` when no pty can be had.
  static std::unique_ptr<ConsolePtyRelay> Start(int socket_fd, console_protocol::WindowSize size,
                                                console_protocol::FrameReader& reader,
                                                std::string& queued, std::string& error);
  ~ConsolePtyRelay();
  ConsolePtyRelay(const ConsolePtyRelay&) = delete;
  ConsolePtyRelay& operator=(const ConsolePtyRelay&) = delete;

  // The pty's program side, for the program's standard descriptors.
  int program_fd() const { return program_fd_; }
  // Relays what the program wrote last, stops and closes the pty. False
  // when the console went away meanwhile (it was then hung up on the
  // program, which ends as on a lost terminal).
  bool finish();

 private:
  ConsolePtyRelay() = default;
  void run();
  bool relay_output();
  void take_frames();

  int socket_fd_ = -1;
  int master_fd_ = -1;
  int program_fd_ = -1;
  int stop_fd_ = -1;
  console_protocol::FrameReader* reader_ = nullptr;
  std::string* queued_ = nullptr;
  std::string to_program_;
  bool console_gone_ = false;
  std::thread thread_;
};

}  // namespace yakka
