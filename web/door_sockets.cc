#include "web/door_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/clock.h"
#include "common/sharing/console_socket.h"
#include "common/keyboard/key_decoder.h"

namespace yakka {

namespace cp = console_protocol;

namespace {

constexpr size_t kReadChunk = 16 * 1024;
// A door that sends more than this in one readable turn is read again on
// the next turn, so one busy door cannot starve the others.
constexpr size_t kMaxReadPerTurn = 256 * 1024;

}  // namespace

std::unique_ptr<DoorConnection> DoorConnection::Open(const std::string& socket_path,
                                                     const ConsoleAccess& access, cp::Mode mode,
                                                     std::string* error, const std::string& account) {
  // A Unix socket connects at once or not at all, so this never waits.
  int fd = ConnectToDoor(socket_path, access, *error);
  if (fd < 0) return nullptr;
  std::unique_ptr<DoorConnection> connection(new DoorConnection(fd));
  cp::ConsoleHello hello;
  hello.mode = mode;
  hello.term = "xterm-256color";  // the page's terminal, for a program handed over to it
  hello.account = account;         // the door records who answered
  connection->send(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello(hello));
  return connection;
}

DoorConnection::~DoorConnection() { ::close(fd_); }

bool DoorConnection::read_available() {
  char buf[kReadChunk];
  size_t total = 0;
  while (total < kMaxReadPerTurn) {
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return false;
    reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
    total += static_cast<size_t>(n);
  }
  flush();
  return !reader_.broken();
}

bool DoorConnection::send(cp::FrameType type, std::string_view payload) {
  std::string frame = cp::EncodeFrame(type, payload);
  if (unsent_.size() + frame.size() > kMaxUnsent) return false;
  unsent_ += frame;
  flush();
  return true;
}

bool DoorConnection::flush() {
  while (!unsent_.empty()) {
    ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    unsent_.erase(0, static_cast<size_t>(n));
  }
  return true;
}

AttachedDoorSocket::~AttachedDoorSocket() {
  if (!ended_) connection_->send(cp::FrameType::kDetach, "");
}

bool AttachedDoorSocket::end(std::string reason) {
  if (!ended_) ended_reason_ = std::move(reason);
  ended_ = true;
  return false;
}

bool AttachedDoorSocket::read_ready() {
  if (ended_) return false;
  bool open = connection_->read_available();
  while (std::optional<cp::Frame> frame = connection_->next_frame()) {
    if (!take_frame(*frame)) return false;
  }
  if (!open) return end(ended_reason_.empty() ? "The door has ended" : ended_reason_);
  return true;
}

bool AttachedDoorSocket::take_frame(const cp::Frame& frame) {
  switch (frame.type) {
    case cp::FrameType::kDoorHello: {
      std::optional<cp::DoorHello> hello = cp::DecodeDoorHello(frame.payload);
      if (!hello || hello->version != cp::kVersion) return end("The door speaks another version");
      return true;
    }
    case cp::FrameType::kScreen:
    case cp::FrameType::kUpdate:
      if (!receiver_.apply(frame, screen_)) return end("The door sent a damaged screen");
      ++generation_;
      return true;
    case cp::FrameType::kBell:
      bell_ = true;
      return true;
    case cp::FrameType::kHandOver:
      handed_over_ = true;
      hand_over_begun_ = true;
      return true;
    case cp::FrameType::kOutput:
      // A browser that cannot keep up loses program output beyond this,
      // never the door's own screen.
      if (output_.size() < 256 * 1024) output_ += frame.payload;
      return true;
    case cp::FrameType::kTakeBack:
      handed_over_ = false;
      redraw_ = true;
      return true;
    case cp::FrameType::kBye:
      return end(frame.payload.empty() ? "The door has ended" : frame.payload);
    default:
      return true;  // the status of the node: the list has it already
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
    while (!terminal_bytes.empty()) {
      std::string_view part = terminal_bytes.substr(0, cp::kMaxPayload);
      if (!connection_->send(cp::FrameType::kInput, part)) break;
      terminal_bytes.remove_prefix(part.size());
    }
    return true;
  }
  // One message from the page holds whole keys, so whatever is left at its
  // end (a lone Escape) is a key too: it is decoded as if the wait passed.
  KeyDecoder decoder;
  decoder.feed(terminal_bytes, 0);
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.next(KeyDecoder::kEscapeDelayMs + 1)) {
    keys.push_back(*key);
    if (keys.size() == cp::kMaxPayload / 2) {
      connection_->send(cp::FrameType::kKeys, cp::EncodeKeys(keys));
      keys.clear();
    }
  }
  if (!keys.empty()) connection_->send(cp::FrameType::kKeys, cp::EncodeKeys(keys));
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
  if (DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      int node = NodeOfSocketName(entry->d_name);
      if (node == 0 || watched_.count(node) != 0 || watched_.size() >= kMaxDoors) continue;
      std::unique_ptr<DoorConnection> connection =
          DoorConnection::Open(ConsoleSocketPath(dir, node), access, cp::Mode::kList, &error);
      if (connection) {
        watched_[node].connection = std::move(connection);
        refused_.erase(node);
      } else if (refused_[node] != error) {
        refused_[node] = error;
        log_.write("Web cannot watch node " + std::to_string(node) + ": " + LogValue(error));
      }
    }
    ::closedir(d);
  }
  std::vector<DoorSummary> doors;
  for (auto it = watched_.begin(); it != watched_.end();) {
    Watched& w = it->second;
    bool open = w.connection->read_available();
    while (std::optional<cp::Frame> frame = w.connection->next_frame()) {
      if (frame->type == cp::FrameType::kBye) open = false;
      if (frame->type != cp::FrameType::kStatus) continue;
      if (std::optional<cp::NodeStatus> status = cp::DecodeStatus(frame->payload)) {
        DoorSummary s;
        s.node = it->first;
        s.caller = status->caller;
        s.city = status->city;
        s.stage = cp::StageName(status->stage);
        s.reason = status->reason;
        s.seconds_in_door = status->seconds_in_door;
        s.yelling = status->yelling;
        w.summary = s;
        w.summary_ms = MonotonicMs();
      }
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
