#include "web/door_sockets.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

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

// The first reason wins, and later calls change nothing. It returns false so that callers can end
// and report in one statement.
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

// A flag, not a counter: several bells between two calls come out as one.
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

namespace {

// The epoll tags: the run directory's watch, the retry timer, and each
// node's list connection by its number above them.
constexpr uint64_t kRunWatchTag = 0;
constexpr uint64_t kRetryTag = 1;
constexpr uint64_t kFirstNodeTag = 2;

void WatchFd(int epoll_fd, int fd, uint64_t tag) {
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = tag;
  ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &e);
}

}  // namespace

DoorSockets::DoorSockets(Environment env, const RequestLog& log)
    : env_(std::move(env)),
      log_(log),
      epoll_fd_(::epoll_create1(EPOLL_CLOEXEC)),
      timer_fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
  if (epoll_fd_ < 0) return;
  if (run_watch_.fd() >= 0) WatchFd(epoll_fd_, run_watch_.fd(), kRunWatchTag);
  if (timer_fd_ >= 0) WatchFd(epoll_fd_, timer_fd_, kRetryTag);
  // The first look is due at once: make the descriptor say so.
  retry_in(0);
}

DoorSockets::~DoorSockets() {
  watched_.clear();
  if (timer_fd_ >= 0) ::close(timer_fd_);
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

void DoorSockets::retry_in(int ms) {
  if (timer_fd_ < 0) return;
  itimerspec when{};
  // Zero disarms: the soonest is a nanosecond.
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = ms % 1000 == 0 && ms >= 1000 ? 0 : static_cast<long>(ms % 1000) * 1000000L + 1;
  ::timerfd_settime(timer_fd_, 0, &when, nullptr);
}

void DoorSockets::take_wakes(std::vector<int>* ready_nodes) {
  if (epoll_fd_ < 0) {
    // Without the kernel's help every call looks at everything.
    rescan_due_ = true;
    for (const auto& [node, w] : watched_) ready_nodes->push_back(node);
    return;
  }
  // One look at all: what is ready stays ready (level-triggered) until read,
  // so asking again before reading would only find the same.
  epoll_event events[kMaxDoors + 2];
  {
    const int n = ::epoll_wait(epoll_fd_, events, static_cast<int>(kMaxDoors + 2), 0);
    for (int i = 0; i < n; ++i) {
      const uint64_t tag = events[i].data.u64;
      if (tag == kRunWatchTag) {
        bool lost = false;
        for (const DirectoryWatch::Change& c : run_watch_.take(&lost))
          if (c.name.empty() || NodeOfSocketName(c.name) != 0) lost = true;
        if (lost) {
          rescan_due_ = true;
          woken_by_change_ = true;
        }
      } else if (tag == kRetryTag) {
        uint64_t expiries = 0;
        if (::read(timer_fd_, &expiries, sizeof expiries) == static_cast<ssize_t>(sizeof expiries))
          rescan_due_ = true;
      } else {
        ready_nodes->push_back(static_cast<int>(tag - kFirstNodeTag));
      }
    }
  }
}

void DoorSockets::rescan() {
  const bool after_change = woken_by_change_;
  rescan_due_ = false;
  woken_by_change_ = false;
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
  if (dir != run_path_ || (!dir.empty() && !run_watch_.watching(dir))) {
    run_watch_.clear();
    run_path_.clear();
    if (!dir.empty() && run_watch_.add(dir)) run_path_ = dir;
  }
  // No directory (yet), or one the kernel will not watch: looked at again
  // at the slower pace.
  bool again = run_path_.empty();
  // New sockets are watched; the doors that ended drop out as they hang up.
  if (!dir.empty()) {
    for (const DoorEntry& door : FindDoors(dir)) {
      const int node = door.node;
      if (watched_.count(node) != 0 || watched_.size() >= kMaxDoors) continue;
      std::unique_ptr<DoorConnection> connection =
          DoorConnection::Open(door.socket_path, access, cp::Mode::kList, &error);
      if (connection) {
        if (epoll_fd_ >= 0) WatchFd(epoll_fd_, connection->peer->fd(), kFirstNodeTag + static_cast<uint64_t>(node));
        watched_[node].connection = std::move(connection);
        refused_.erase(node);
      } else {
        again = true;
        if (refused_[node] != error) {
          refused_[node] = error;
          log_.write("Web cannot watch node " + std::to_string(node) + ": " + LogValue(error));
        }
      }
    }
  }
  if (again) retry_in(after_change ? kFirstRetryMs : kRetryMs);
}

bool DoorSockets::read_node(int node) {
  auto it = watched_.find(node);
  if (it == watched_.end()) return true;
  Watched& w = it->second;
  for (const ConsoleEvent& event : w.connection->read()) {
    if (event.kind != ConsoleEvent::Kind::kStatus) continue;
    const cp::NodeStatus& status = event.status;
    DoorSummary s;
    s.node = node;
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
    if (refused_[node] != session.end_message()) {
      refused_[node] = session.end_message();
      log_.write("Web cannot watch node " + std::to_string(node) + ": " + LogValue(session.end_message()));
    }
    open = w.connection->peer->open();
    w.summary.reset();
  }
  if (!open) {
    if (epoll_fd_ >= 0) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, w.connection->peer->fd(), nullptr);
    watched_.erase(it);
    return false;
  }
  return true;
}

std::vector<DoorSummary> DoorSockets::list() {
  std::vector<int> ready;
  take_wakes(&ready);
  if (rescan_due_) rescan();
  for (int node : ready) read_node(node);
  std::vector<DoorSummary> doors;
  const int64_t now = MonotonicMs();
  for (const auto& [node, w] : watched_) {
    if (!w.summary) continue;
    DoorSummary s = *w.summary;
    s.seconds_in_door += (now - w.summary_ms) / 1000;
    doors.push_back(s);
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
