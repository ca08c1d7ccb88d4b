#include "web/door_sockets.h"

#include "common/clock.h"
#include "common/keyboard/key_decoder.h"

namespace yakka {

namespace cp = console_protocol;

std::unique_ptr<DoorConnection> DoorConnection::Open(const std::string& socket_path,
                                                     const ConsoleAccess& access, cp::Mode mode,
                                                     std::string* error, const std::string& account) {
  std::unique_ptr<ConsolePeer> peer = ConsolePeer::Connect(socket_path, access, *error);
  if (!peer) return nullptr;
  cp::ConsoleHello hello;
  hello.mode = mode;
  hello.term = "xterm-256color";  // the page's terminal, for a program handed over to it
  hello.account = account;         // the door records who answered
  std::unique_ptr<DoorConnection> connection(
      new DoorConnection{std::move(peer), ConsoleSession(hello, MonotonicMs())});
  connection->send();
  return connection;
}

std::vector<ConsoleEvent> DoorConnection::read() {
  const bool open = peer->read_available();
  std::vector<ConsoleEvent> events;
  auto add = [&events](std::vector<ConsoleEvent> more) {
    for (ConsoleEvent& event : more) events.push_back(std::move(event));
  };
  while (std::optional<cp::Frame> frame = peer->next_frame()) add(session.take(*frame));
  if (!open) add(session.closed());
  return events;
}

void DoorConnection::send() {
  // A frame the door cannot take is dropped; the door's screen never is.
  for (std::string& frame : session.take_outgoing()) peer->send(std::move(frame));
}

AttachedDoorSocket::~AttachedDoorSocket() {
  if (!ended_) {
    connection_->session.detach();
    connection_->send();
  }
}

bool AttachedDoorSocket::end(std::string reason) {
  if (!ended_) ended_reason_ = std::move(reason);
  ended_ = true;
  return false;
}

bool AttachedDoorSocket::read_ready() {
  if (ended_) return false;
  for (const ConsoleEvent& event : connection_->read())
    if (!take_event(event)) return false;
  return true;
}

bool AttachedDoorSocket::take_event(const ConsoleEvent& event) {
  const ConsoleSession& session = connection_->session;
  switch (event.kind) {
    case ConsoleEvent::Kind::kBell:
      bell_ = true;
      return true;
    case ConsoleEvent::Kind::kHandOver:
      handed_over_ = true;
      hand_over_begun_ = true;
      return true;
    case ConsoleEvent::Kind::kOutput:
      // A browser that cannot keep up loses program output beyond this,
      // never the door's own screen.
      if (output_.size() < 256 * 1024) output_ += event.text;
      return true;
    case ConsoleEvent::Kind::kTakeBack:
      handed_over_ = false;
      redraw_ = true;
      return true;
    case ConsoleEvent::Kind::kEnded:
      switch (session.end()) {
        case SessionEnd::kDamaged: return end("The door sent a damaged screen");
        // The page shows the door's own words in its code page.
        case SessionEnd::kBye:
          return end(session.bye_payload().empty() ? "The door has ended" : session.bye_payload());
        case SessionEnd::kWrongVersion: return end(session.end_message());
        default: return end("The door has ended");
      }
    default:
      return true;  // the screen is the session's; the status of the node the list has already
  }
}

bool AttachedDoorSocket::take_bell() {
  bool bell = bell_;
  bell_ = false;
  return bell;
}

bool AttachedDoorSocket::take_hand_over() {
  bool begun = hand_over_begun_;
  hand_over_begun_ = false;
  return begun;
}

std::string AttachedDoorSocket::take_output() {
  std::string output;
  output.swap(output_);
  return output;
}

bool AttachedDoorSocket::take_redraw() {
  bool redraw = redraw_;
  redraw_ = false;
  return redraw;
}

bool AttachedDoorSocket::send_keys(std::string_view terminal_bytes) {
  if (ended_) return false;
  if (handed_over_) {
    // The program gets the browser's bytes unchanged.
    connection_->session.send_input(terminal_bytes);
    connection_->send();
    return true;
  }
  // One message from the page holds whole keys, so whatever is left at its
  // end (a lone Escape) is a key too: it is decoded as if the wait passed.
  KeyDecoder decoder;
  decoder.feed(terminal_bytes, 0);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.next(KeyDecoder::kEscapeDelayMs + 1)) keys.push_back(*key);
  connection_->session.send_keys(keys);
  connection_->send();
  return true;
}

std::vector<DoorSummary> DoorSockets::list() {
  std::string error;
  const RunDirectory run = FindRunDirectory(env_);
  const std::string& dir = run.path;
  const ConsoleAccess& access = run.access;
  // The run directory refused as the door refuses it, said once (under node 0, which no door has).
  if (dir.empty() && refused_[0] != run.error) {
    refused_[0] = run.error;
    log_.write("Web cannot watch the doors: " + LogValue(run.error));
  } else if (!dir.empty()) {
    refused_.erase(0);
  }
  // New sockets are watched; the doors that ended drop out below.
  if (!dir.empty()) {
    for (const DoorEntry& door : FindDoors(dir)) {
      const int node = door.node;
      if (watched_.count(node) != 0 || watched_.size() >= kMaxDoors) continue;
      std::unique_ptr<DoorConnection> connection =
          DoorConnection::Open(door.socket_path, access, cp::Mode::kList, &error);
      if (connection) {
        watched_[node].connection = std::move(connection);
        refused_.erase(node);
      } else if (refused_[node] != error) {
        refused_[node] = error;
        log_.write("Web cannot watch node " + std::to_string(node) + ": " + LogValue(error));
      }
    }
  }
  std::vector<DoorSummary> doors;
  for (auto it = watched_.begin(); it != watched_.end();) {
    Watched& w = it->second;
    for (const ConsoleEvent& event : w.connection->read()) {
      if (event.kind != ConsoleEvent::Kind::kStatus) continue;
      const cp::NodeStatus& status = event.status;
      DoorSummary s;
      s.node = it->first;
      s.caller = status.caller;
      s.city = status.city;
      s.stage = cp::StageName(status.stage);
      s.reason = status.reason;
      s.seconds_in_door = status.seconds_in_door;
      s.yelling = status.yelling;
      w.summary = s;
      w.summary_ms = MonotonicMs();
    }
    const ConsoleSession& session = w.connection->session;
    bool open = !session.ended();
    if (session.end() == SessionEnd::kWrongVersion) {
      // Kept, unlisted, until it hangs up: asked again it would say the same.
      if (refused_[it->first] != session.end_message()) {
        refused_[it->first] = session.end_message();
        log_.write("Web cannot watch node " + std::to_string(it->first) + ": " + LogValue(session.end_message()));
      }
      open = w.connection->peer->open();
      w.summary.reset();
    }
    if (!open) {
      it = watched_.erase(it);
      continue;
    }
    if (w.summary) {
      DoorSummary now = *w.summary;
      now.seconds_in_door += (MonotonicMs() - w.summary_ms) / 1000;
      doors.push_back(now);
    }
    ++it;
  }
  return doors;
}

std::unique_ptr<AttachedDoor> DoorSockets::attach(int node, const std::string& account, bool watch,
                                                  std::string* error) {
  const RunDirectory run = FindRunDirectory(env_);
  if (run.path.empty()) {
    *error = run.error;
    return nullptr;
  }
  std::unique_ptr<DoorConnection> connection =
      DoorConnection::Open(ConsoleSocketPath(run.path, node), run.access,
                           watch ? cp::Mode::kWatch : cp::Mode::kAttach, error, account);
  if (!connection) return nullptr;
  return std::make_unique<AttachedDoorSocket>(std::move(connection));
}

}  // namespace yakka
