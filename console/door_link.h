// yakkacon's connection to one door: connected with the door's user checked,
// greeted, then frames both ways. Sends wait a little for a door that is
// busy; a door that stops reading for good ends the link.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/sharing/console_access.h"
#include "common/sharing/console_protocol.h"

namespace yakka {

class DoorLink {
 public:
  // How long a door may take to greet, or to take a frame.
  static constexpr int kTimeoutMs = 3000;

  // Connects to the door at `socket_path` and says hello; nullptr with
  // `error` (the door's own refusal, when it sent one).
  static std::unique_ptr<DoorLink> Open(const std::string& socket_path, const ConsoleAccess& access,
                                        const console_protocol::ConsoleHello& hello,
                                        std::string& error);
  ~DoorLink();
  DoorLink(const DoorLink&) = delete;
  DoorLink& operator=(const DoorLink&) = delete;

  int fd() const { return fd_; }
  const console_protocol::DoorHello& hello() const { return hello_; }
  // Reads what has come; false once the door has closed the connection or
  // broken the protocol.
  bool read_available();
  std::optional<console_protocol::Frame> next() { return reader_.next(); }
  // Waits up to `timeout_ms` for the next frame.
  std::optional<console_protocol::Frame> wait_frame(int timeout_ms);
  bool send(console_protocol::FrameType type, std::string_view payload);
  bool open() const { return fd_ >= 0 && !closed_ && !reader_.broken(); }

 private:
  DoorLink() = default;
  int fd_ = -1;
  console_protocol::FrameReader reader_{console_protocol::FrameReader::Side::kConsoleReads};
  console_protocol::DoorHello hello_;
  bool closed_ = false;
};

}  // namespace yakka
