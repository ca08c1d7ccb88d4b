// yakkacon's connection to one door: connected with the door's user checked,
// greeted, then the door's events one by one. Sends wait a little for a door
// that is busy; a door that stops reading for good ends the link.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "common/sharing/console_access.h"
#include "common/sharing/console_peer.h"
#include "common/sharing/console_session.h"

namespace yakka {

class DoorLink {
 public:
  // How long a door may take to take a frame.
  static constexpr int kTimeoutMs = 3000;

  // Connects to the door at `socket_path` and says hello; nullptr with
  // `error` (the door's own refusal, when it sent one).
  static std::unique_ptr<DoorLink> Open(const std::string& socket_path, const ConsoleAccess& access,
                                        const console_protocol::ConsoleHello& hello,
                                        std::string& error);

  int fd() const { return peer_->fd(); }
  ConsoleSession& session() { return session_; }
  // Reads what has come into events; false once the door has ended.
  bool read_available();
  std::optional<ConsoleEvent> next();
  // Waits up to `timeout_ms` for the next event.
  std::optional<ConsoleEvent> wait_event(int timeout_ms);
  // Sends what the session queued, the console's terminal size first when
  // the door does not know it yet; false when the door would not take it.
  bool send(console_protocol::WindowSize terminal);
  bool open() const { return !session_.ended(); }

 private:
  DoorLink(std::unique_ptr<ConsolePeer> peer, ConsoleSession session)
      : peer_(std::move(peer)), session_(std::move(session)) {}
  void take(std::vector<ConsoleEvent> events);
  void take_frames();

  std::unique_ptr<ConsolePeer> peer_;
  ConsoleSession session_;
  std::deque<ConsoleEvent> events_;
};

}  // namespace yakka
