/*
 * Joins a ConsolePeer, which carries frames over the socket, to a ConsoleSession, which turns them
 * into events and supplies the frames to send. Open connects and waits for the door's first frame.
 * After that, incoming frames pass through the session into one queue, which next() and
 * wait_event() empty in order of arrival; what callers give the session goes out with send().
 */
#include "console/door_link.h"

#include "common/clock.h"

namespace yakka {

namespace cp = console_protocol;

std::unique_ptr<DoorLink> DoorLink::Open(const std::string& socket_path, const ConsoleAccess& access,
                                         const cp::ConsoleHello& hello, std::string& error) {
  std::unique_ptr<ConsolePeer> peer = ConsolePeer::Connect(socket_path, access, error);
  if (!peer) return nullptr;
  std::unique_ptr<DoorLink> link(new DoorLink(std::move(peer), ConsoleSession(hello, MonotonicMs())));
  // A door that refuses says why and closes, maybe before our hello arrives:
  // its refusal is read all the same.
  const bool hello_sent = link->send({hello.cols, hello.rows});
  // The door's first frame decides: its hello, or its refusal.
  const int64_t deadline = MonotonicMs() + ConsoleSession::kHelloTimeoutMs;
  std::optional<cp::Frame> first;
  // After each read a frame is looked for before the peer is checked for being open, so a refusal
  // that arrives together with the close is still found.
  while (!(first = link->peer_->next_frame())) {
    link->take(link->session_.tick(MonotonicMs()));
    if (link->session_.ended() || !link->peer_->open()) break;
    link->peer_->wait_readable(static_cast<int>(deadline - MonotonicMs()));
    link->peer_->read_available();
  }
  if (first) link->take(link->session_.take(*first));
  const ConsoleSession& session = link->session_;
  if (session.end() == SessionEnd::kBye) {
    error = session.end_message();
    return nullptr;
  }
  if (session.end() == SessionEnd::kWrongVersion) {
    error = socket_path + ": " + session.end_message();
    return nullptr;
  }
  if (!session.greeted() || !hello_sent) {
    error = socket_path + ": no door answered";
    return nullptr;
  }
  // The hello itself is no news to the link's user.
  if (!link->events_.empty() && link->events_.front().kind == ConsoleEvent::Kind::kGreeted)
    link->events_.pop_front();
  return link;
}

void DoorLink::take(std::vector<ConsoleEvent> events) {
  for (ConsoleEvent& event : events) events_.push_back(std::move(event));
}

void DoorLink::take_frames() {
  while (std::optional<cp::Frame> frame = peer_->next_frame()) take(session_.take(*frame));
}

// Frames already read are taken before the session hears of the close, so the door's last words
// come ahead of the end. False means the session is over, though events may still be queued for
// next().
bool DoorLink::read_available() {
  if (session_.ended()) return false;
  const bool open = peer_->read_available();
  take_frames();
  if (!open) take(session_.closed());
  return !session_.ended();
}

std::optional<ConsoleEvent> DoorLink::next() {
  // Frames that came with the hello are read already.
  take_frames();
  if (events_.empty()) return std::nullopt;
  ConsoleEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

// The deadline is fixed on entry, so frames that yield no event do not lengthen the wait. Queued
// events are returned even after the session has ended; nullopt means time ran out or nothing more
// will come.
std::optional<ConsoleEvent> DoorLink::wait_event(int timeout_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  for (;;) {
    if (std::optional<ConsoleEvent> event = next()) return event;
    if (session_.ended()) return std::nullopt;
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return std::nullopt;
    peer_->wait_readable(static_cast<int>(left));
    read_available();
  }
}

bool DoorLink::send(cp::WindowSize terminal) {
  session_.resize(terminal);
  bool sent = true;
  // The peer's send stands left of the && so that each frame is still handed over after an earlier
  // one failed.
  for (std::string& frame : session_.take_outgoing()) sent = peer_->send(std::move(frame)) && sent;
  return peer_->wait_sent(kTimeoutMs) && sent;
}

}  // namespace yakka
