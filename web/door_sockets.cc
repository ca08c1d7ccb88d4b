#include "web/door_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/key_decoder.h"

namespace yakka {

namespace cp = console_protocol;

namespace {

constexpr size_t kReadChunk = 16 * 1024;
// A door that sends more than this in one readable turn is read again on
// the next turn, so one busy door cannot starve the others.
constexpr size_t kMaxReadPerTurn = 256 * 1024;

// The directory the doors make their sockets in: YAKKA_RUN, else
// /run/yakka when it is there, else $XDG_RUNTIME_DIR/yakka.
std::string RunDirectory(const Environment& env) {
  if (auto run = env.get("YAKKA_RUN"); run && !run->empty()) return *run;
  struct stat st{};
  if (::stat("/run/yakka", &st) == 0 && S_ISDIR(st.st_mode)) return "/run/yakka";
  if (auto xdg = env.get("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) return *xdg + "/yakka";
  return "/run/yakka";
}

std::string SocketPath(const std::string& dir, int node) {
  return dir + "/node-" + std::to_string(node) + ".sock";
}

// "node-N.sock" -> N; 0 for any other name.
int NodeOfName(const std::string& name) {
  if (!name.starts_with("node-") || !name.ends_with(".sock")) return 0;
  std::string digits = name.substr(5, name.size() - 10);
  if (digits.empty() || digits.size() > 5) return 0;
  int node = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  return node >= 1 && node <= 65535 ? node : 0;
}

// The door at the other end runs as this user, root, or the owner of the
// directory the sockets are in (the user the doors run as).
bool DoorTrusted(int fd, const std::string& socket_path, std::string* error) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    *error = "Cannot tell who runs the door";
    return false;
  }
  if (peer.uid == ::getuid() || peer.uid == 0) return true;
  std::string dir = socket_path.substr(0, socket_path.rfind('/'));
  struct stat st{};
  if (::stat(dir.c_str(), &st) == 0 && st.st_uid == peer.uid) return true;
  *error = "The socket belongs to a stranger, not a door";
  return false;
}

}  // namespace

std::unique_ptr<DoorConnection> DoorConnection::Open(const std::string& socket_path,
                                                     cp::Mode mode, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) {
    *error = "The socket's name is too long";
    return nullptr;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("Cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  // A Unix socket connects at once or not at all, so this never waits.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = errno == ENOENT || errno == ECONNREFUSED ? "No door is running on that node"
                                                      : std::string("Cannot reach the door: ") +
                                                            std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!DoorTrusted(fd, socket_path, error)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::unique_ptr<DoorConnection> connection(new DoorConnection(fd));
  cp::ConsoleHello hello;
  hello.mode = mode;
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
  std::string dir = RunDirectory(env_);
  // New sockets are watched; the doors that ended drop out below.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      int node = NodeOfName(entry->d_name);
      if (node == 0 || watched_.count(node) != 0 || watched_.size() >= kMaxDoors) continue;
      std::string error;
      std::unique_ptr<DoorConnection> connection =
          DoorConnection::Open(SocketPath(dir, node), cp::Mode::kList, &error);
      if (connection) watched_[node].connection = std::move(connection);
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
      }
    }
    if (!open) {
      it = watched_.erase(it);
      continue;
    }
    if (w.summary) doors.push_back(*w.summary);
    ++it;
  }
  return doors;
}

std::unique_ptr<AttachedDoor> DoorSockets::attach(int node, std::string* error) {
  std::unique_ptr<DoorConnection> connection =
      DoorConnection::Open(SocketPath(RunDirectory(env_), node), cp::Mode::kAttach, error);
  if (!connection) return nullptr;
  return std::make_unique<AttachedDoorSocket>(std::move(connection));
}

}  // namespace yakka
