#include "common/sharing/shared_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/clock.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

constexpr uint64_t kListenerTag = 0;
constexpr uint64_t kLocalInputTag = ~uint64_t{0};
// How long a console that is ending may take to read the door's last frame.
constexpr int kByeMs = 200;
// How long a connection may take to say hello before it is closed.
constexpr int64_t kHelloMs = 2000;
// What the consoles not running the sysop's program see meanwhile.
constexpr const char* kBusyNotice = "The sysop is running a program; this screen comes back when it ends.";
// When the console a program runs for did not say its TERM.
constexpr const char* kFallbackTerm = "vt100";

void Watch(int epoll_fd, int fd, uint32_t events, uint64_t tag, int op) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = tag;
  epoll_ctl(epoll_fd, op, fd, &ev);
}

// YAKKA_NODE: a node number 1-65535; 0 (the lowest free) when unset.
std::optional<int> RequestedNode(const Environment& env) {
  std::optional<std::string> text = env.get("YAKKA_NODE");
  if (!text || text->empty()) return 0;
  if (text->size() > 5) return std::nullopt;
  int node = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    node = node * 10 + (c - '0');
  }
  if (node < 1 || node > kMaxConsoleNode) return std::nullopt;
  return node;
}

bool ShowsScreen(cp::Mode mode) { return mode == cp::Mode::kAttach || mode == cp::Mode::kWatch; }

// The door's screen with the notice across its middle.
CellBuffer BusyScreen(const CellBuffer& screen) {
  CellBuffer out;
  out.copy_from(screen);
  std::string text = std::string(" ") + kBusyNotice + " ";
  text.resize(kScreenCols, ' ');
  out.put_text(kScreenRows / 2, 1, text, 0x4F);
  return out;
}

const SystemClock kSystemClock;

}  // namespace

SharedConsole::SharedConsole(std::unique_ptr<Console> local, const Clock* clock)
    : local_(std::move(local)), clock_(clock ? *clock : kSystemClock), started_ms_(clock_.monotonic_ms()) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (local_->input_fd() >= 0 && epoll_fd_ >= 0) {
    local_input_fd_ = local_->input_fd();
    Watch(epoll_fd_, local_input_fd_, EPOLLIN, kLocalInputTag, EPOLL_CTL_ADD);
  }
  ansi().on_bell([this] { beep(); });
  spare_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

SharedConsole::~SharedConsole() {
  close("");
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (spare_fd_ >= 0) ::close(spare_fd_);
}

bool SharedConsole::serve(const Environment& env, const std::string& program, std::string& error) {
  if (closed_ || listener_.listen_fd >= 0 || epoll_fd_ < 0) return false;
  std::optional<int> node = RequestedNode(env);
  if (!node) {
    error = "YAKKA_NODE is not a node number from 1 to 65535";
    return false;
  }
  const RunDirectory dir = OpenRunDirectory(env);
  if (dir.path.empty()) {
    error = dir.error;
    return false;
  }
  std::optional<ConsoleListener> listener = ListenForConsoles(dir.path, *node, dir.access.sysop_group, error);
  if (!listener) return false;
  listener_ = *listener;
  program_ = program;
  status_.node = static_cast<uint16_t>(listener_.node);
  Watch(epoll_fd_, listener_.listen_fd, EPOLLIN, kListenerTag, EPOLL_CTL_ADD);
  access_ = dir.access;
  if (!dir.passed_over.empty()) passed_over_ = dir.passed_over;
  return true;
}

void SharedConsole::set_status(const cp::NodeStatus& status) {
  status_ = status;
  status_.node = static_cast<uint16_t>(listener_.node);
  for (Client& client : clients_)
    if (client.greeted && client.fd != -1 && client.id != relay_id_ && client.queued.size() < kQueueLimit) {
      status_.seconds_in_door = static_cast<uint32_t>((clock_.monotonic_ms() - started_ms_) / 1000);
      queue(client, cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status_)));
    }
}

LockStates SharedConsole::locks() const { return locks_ ? locks_->read() : LockStates{}; }

bool SharedConsole::service() {
  if (epoll_fd_ < 0 || listener_.listen_fd < 0) return false;
  epoll_event events[16];
  const int n = epoll_wait(epoll_fd_, events, 16, 0);
  bool served = false;
  for (int i = 0; i < n; ++i) {
    const uint64_t tag = events[i].data.u64;
    if (tag != kLocalInputTag) served = true;
    if (tag == kListenerTag) {
      accept_clients();
      continue;
    }
    if (tag == kLocalInputTag) continue;  // the local console reads its own
    for (Client& client : clients_) {
      if (client.id != tag || client.gone) continue;
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) read_client(client);
      if (!client.gone && (events[i].events & EPOLLOUT)) flush(client);
    }
  }
  const int64_t now = clock_.monotonic_ms();
  for (Client& client : clients_)
    if (!client.greeted && !client.gone && now - client.accepted_ms >= kHelloMs) client.gone = true;
  drop_gone_clients();
  return served;
}

void SharedConsole::accept_clients() {
  for (;;) {
    int fd = accept4(listener_.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) accept_spent();
      return;  // EAGAIN, or a connection that died on the way
    }
    std::optional<PeerCredentials> peer = PeerOf(fd);
    if (!peer || !access_.allows(peer->uid, peer->gid)) {
      // The socket's mode should have kept this user out; say why before closing.
      std::string bye = cp::EncodeFrame(cp::FrameType::kBye, "This user may not use the sysop's console.");
      ssize_t written = ::write(fd, bye.data(), bye.size());
      (void)written;
      ::close(fd);
      continue;
    }
    Client& client = clients_.emplace_back();
    client.fd = fd;
    client.uid = peer->uid;
    client.id = next_id_++;
    client.accepted_ms = clock_.monotonic_ms();
    Watch(epoll_fd_, fd, EPOLLIN, client.id, EPOLL_CTL_ADD);
    cp::DoorHello hello;
    hello.node = static_cast<uint16_t>(listener_.node);
    hello.pid = static_cast<uint32_t>(getpid());
    hello.program = program_;
    queue(client, cp::EncodeFrame(cp::FrameType::kDoorHello, cp::EncodeDoorHello(hello)));
  }
}

// No descriptor left: the waiting connection is taken on the spare one and
// closed at once, so the listener is no longer ready and the door sleeps.
void SharedConsole::accept_spent() {
  if (spare_fd_ < 0) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listener_.listen_fd, nullptr);
    return;  // nothing to make room with: the socket is no longer watched
  }
  ::close(spare_fd_);
  const int fd = accept4(listener_.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  spare_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void SharedConsole::read_client(Client& client) {
  // A bounded share per turn, so a console that floods the socket cannot
  // keep the door from the caller; the rest waits for the next turn.
  for (int chunk = 0; chunk < 16; ++chunk) {
    char buf[4096];
    ssize_t n = ::read(client.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      client.gone = true;
      return;
    }
    client.reader.feed(std::string_view(buf, static_cast<size_t>(n)));
    while (std::optional<cp::Frame> frame = client.reader.next()) {
      take_frame(client, *frame);
      if (client.gone) return;
    }
    if (client.reader.broken()) {
      client.gone = true;
      return;
    }
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
}

void SharedConsole::take_frame(Client& client, const cp::Frame& frame) {
  if (!client.greeted) {
    std::optional<cp::ConsoleHello> hello;
    if (frame.type == cp::FrameType::kConsoleHello) hello = cp::DecodeConsoleHello(frame.payload);
    if (!hello || hello->version != cp::kVersion) {
      queue(client, cp::EncodeFrame(cp::FrameType::kBye,
                                    "This door speaks console protocol version " +
                                        std::to_string(cp::kVersion) + "."));
      client.gone = true;
      return;
    }
    client.greeted = true;
    client.mode = hello->mode;
    client.size = {hello->cols ? hello->cols : uint16_t{80}, hello->rows ? hello->rows : uint16_t{25}};
    client.term = hello->term;
    client.account = hello->account;
    status_.seconds_in_door = static_cast<uint32_t>((clock_.monotonic_ms() - started_ms_) / 1000);
    queue(client, cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status_)));
    client.in_step = false;
    return;
  }
  switch (frame.type) {
    case cp::FrameType::kKeys:
      if (client.mode != cp::Mode::kAttach) break;
      if (auto keys = cp::DecodeKeys(frame.payload)) {
        // Bounded: a console typing faster than the door reads loses keys, as
        // a full keyboard buffer would.
        for (Key key : *keys)
          if (keys_.size() < 256) keys_.push_back({key, client.id});
      }
      break;
    case cp::FrameType::kResize:
      if (auto size = cp::DecodeWindowSize(frame.payload)) client.size = *size;
      break;
    case cp::FrameType::kDetach: client.gone = true; break;
    default: break;  // input outside a hand-over, a second hello
  }
}

void SharedConsole::queue(Client& client, const std::string& bytes) {
  if (client.gone || bytes.empty()) return;
  client.queued += bytes;
  flush(client);
}

void SharedConsole::flush(Client& client) {
  while (!client.queued.empty()) {
    ssize_t n = ::send(client.fd, client.queued.data(), client.queued.size(), MSG_NOSIGNAL);
    if (n > 0) {
      client.queued.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    client.gone = true;
    return;
  }
  watch_writes(client);
}

void SharedConsole::watch_writes(Client& client) {
  const bool want = !client.queued.empty();
  if (want == client.want_write) return;
  client.want_write = want;
  Watch(epoll_fd_, client.fd, EPOLLIN | (want ? EPOLLOUT : 0u), client.id, EPOLL_CTL_MOD);
}

void SharedConsole::drop_gone_clients() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (!it->gone || it->id == relay_id_) {
      ++it;
      continue;
    }
    // Whatever it was last told (a refusal) goes out if the socket takes it.
    if (!it->queued.empty())
      ::send(it->fd, it->queued.data(), it->queued.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->fd, nullptr);
    ::close(it->fd);
    if (asking_id_ == it->id) asking_id_ = 0;
    it = clients_.erase(it);
  }
}

void SharedConsole::send_screens() {
  bool any_in_step = false, any_waiting = false;
  for (const Client& client : clients_) {
    if (client.gone || !client.greeted || !ShowsScreen(client.mode) || client.id == relay_id_) continue;
    if (client.in_step) any_in_step = true;
    else if (client.queued.size() < kQueueLimit) any_waiting = true;
  }
  // A door no console watches makes no frames at all.
  if (!any_in_step && !any_waiting) return;
  const LockStates lights = locks();
  // One update for all the consoles in step: the cost of a frame does not
  // grow with the number of consoles. With none in step, nobody holds what
  // the sender made last: it starts again from the screen as it now is, so
  // no later update leans on frames nobody got.
  std::string update, whole;
  if (any_in_step) {
    update = sender_.frame_for(screen(), lights);
  } else {
    sender_.forget();
    whole = sender_.frame_for(screen(), lights);
  }
  for (Client& client : clients_) {
    if (client.gone || !client.greeted || !ShowsScreen(client.mode) || client.id == relay_id_) continue;
    if (client.in_step) {
      if (update.empty()) continue;
      // A console still reading old frames misses this one and gets the
      // screen as it then is once it has caught up: never a backlog.
      if (client.queued.size() < kQueueLimit) queue(client, update);
      else client.in_step = false;
      continue;
    }
    if (client.queued.size() >= kQueueLimit) continue;
    if (whole.empty()) {
      console_protocol::ScreenSender fresh;
      whole = fresh.frame_for(screen(), lights);
    }
    queue(client, whole);
    client.in_step = true;
  }
  drop_gone_clients();
}

void SharedConsole::present() {
  if (closed_ || suspended_) return;
  service();
  // The consoles' frame first: it is one send, the local terminal's drawing
  // takes longer.
  send_screens();
  // Most presents come at a wait after one that drew the same screen: the
  // copy (a compare of every cell) is made only when the screen changed.
  const CellBuffer& now = screen();
  CellBuffer& shown = local_->screen();
  if (!local_copy_valid_ || now.generation() != local_copy_generation_ || now.cursor_row() != shown.cursor_row() ||
      now.cursor_col() != shown.cursor_col() || now.cursor_shape() != shown.cursor_shape()) {
    shown.copy_from(now);
    local_copy_generation_ = now.generation();
    local_copy_valid_ = true;
  }
  local_->present();
}

void SharedConsole::forget_hung_up_terminal() {
  if (local_input_fd_ >= 0 && local_->input_fd() < 0) {
    // The local terminal hung up: its descriptor would stay readable.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, local_input_fd_, nullptr);
    local_input_fd_ = -1;
  }
}

bool SharedConsole::take_input() {
  if (closed_ || suspended_) return false;
  const bool served = service();
  const bool typed = local_->take_input();
  forget_hung_up_terminal();
  return served || typed;
}

std::optional<Key> SharedConsole::read_key() {
  if (closed_ || suspended_) return std::nullopt;
  service();
  std::optional<Key> key = local_->read_key();
  forget_hung_up_terminal();
  if (key) {
    asking_id_ = 0;
    return key;
  }
  if (keys_.empty()) return std::nullopt;
  // A program this key asks for runs for the console it came from.
  const TypedKey next = keys_.front();
  keys_.pop_front();
  asking_id_ = next.client_id;
  return next.key;
}

int SharedConsole::input_fd() const {
  if (listener_.listen_fd >= 0 || local_input_fd_ >= 0) return epoll_fd_;
  return local_->input_fd();
}

int SharedConsole::key_timeout_ms() const {
  if (!keys_.empty()) return 0;
  return local_->key_timeout_ms();
}

void SharedConsole::beep() {
  if (closed_ || suspended_) return;
  local_->beep();
  for (Client& client : clients_)
    if (client.greeted && ShowsScreen(client.mode) && client.queued.size() < kQueueLimit)
      queue(client, cp::EncodeFrame(cp::FrameType::kBell, ""));
}

std::string SharedConsole::key_source() const {
  if (asking_id_ == 0) return "local keyboard";
  for (const Client& client : clients_) {
    if (client.id != asking_id_) continue;
    const std::string user = UserName(client.uid);
    if (!client.account.empty()) return "web console, account " + client.account + " (user " + user + ")";
    return "yakkacon, user " + user;
  }
  return "a console that has gone";
}

SharedConsole::Client* SharedConsole::asking_client() {
  if (asking_id_ == 0) return nullptr;
  for (Client& client : clients_)
    if (client.id == asking_id_ && !client.gone && client.mode == cp::Mode::kAttach) return &client;
  return nullptr;
}

void SharedConsole::suspend() {
  if (closed_ || suspended_) return;
  suspended_ = true;
  // The local keyboard is the program's now, or waits: either way it must
  // not wake the serving while the program runs.
  if (local_input_fd_ >= 0) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, local_input_fd_, nullptr);
  if (Client* client = asking_client()) {
    client->queued += cp::EncodeFrame(cp::FrameType::kHandOver, "");
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, client->fd, nullptr);
    std::string error;
    relay_ = ConsolePtyRelay::Start(client->fd, client->size, client->reader, client->queued, error);
    if (relay_) {
      relay_id_ = client->id;
      // The local terminal keeps the door's screen, and is told why it stands still.
      local_->screen().copy_from(BusyScreen(screen()));
      local_copy_valid_ = false;
      local_->present();
      tell_busy();
      return;
    }
    // No pty: the console is told the hand-over is over, the program gets
    // the door's own terminal as it would without consoles.
    client->queued += cp::EncodeFrame(cp::FrameType::kTakeBack, "");
    Watch(epoll_fd_, client->fd, EPOLLIN | EPOLLOUT, client->id, EPOLL_CTL_ADD);
    client->want_write = true;
    client->in_step = false;
  }
  tell_busy();
  local_->suspend();
}

// Every console that shows the screen, but not the program, gets the
// notice once, also one that attaches while the program runs.
void SharedConsole::tell_busy() {
  if (!suspended_) return;
  std::string frame;
  for (Client& client : clients_) {
    if (client.gone || !client.greeted || client.told_busy || !ShowsScreen(client.mode) ||
        client.id == relay_id_)
      continue;
    if (frame.empty()) {
      cp::ScreenSender fresh;
      frame = fresh.frame_for(BusyScreen(screen()), locks());
    }
    queue(client, frame);
    client.told_busy = true;
    client.in_step = false;
  }
}

void SharedConsole::serve_while_handed_over(int wake_fd, int timeout_ms) {
  if (closed_ || epoll_fd_ < 0 || listener_.listen_fd < 0) {
    Console::serve_while_handed_over(wake_fd, timeout_ms);
    return;
  }
  pollfd fds[2] = {{epoll_fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  service();
  tell_busy();
}

void SharedConsole::resume() {
  if (closed_ || !suspended_) return;
  suspended_ = false;
  local_copy_valid_ = false;
  if (local_input_fd_ >= 0) Watch(epoll_fd_, local_input_fd_, EPOLLIN, kLocalInputTag, EPOLL_CTL_ADD);
  // Every console gets the whole screen again at the next present.
  for (Client& client : clients_) {
    client.in_step = false;
    client.told_busy = false;
  }
  // Keys typed on the other consoles meanwhile were meant for the screen
  // the program covered.
  keys_.clear();
  if (!relay_) {
    local_->resume();
    return;
  }
  const bool still_there = relay_->finish();
  relay_.reset();
  for (Client& client : clients_) {
    if (client.id != relay_id_) continue;
    client.gone = !still_there;
    client.want_write = false;
    Watch(epoll_fd_, client.fd, EPOLLIN, client.id, EPOLL_CTL_ADD);
    queue(client, cp::EncodeFrame(cp::FrameType::kTakeBack, ""));
  }
  relay_id_ = 0;
  drop_gone_clients();
}

std::vector<std::pair<std::string, std::string>> SharedConsole::program_environment() const {
  if (!relay_) return local_->program_environment();
  for (const Client& client : clients_)
    if (client.id == relay_id_) return {{"TERM", client.term.empty() ? kFallbackTerm : client.term}};
  return {};
}

int SharedConsole::program_terminal() const {
  return relay_ ? relay_->program_fd() : local_->program_terminal();
}

bool SharedConsole::shows_screen() const {
  if (local_->shows_screen()) return true;
  for (const Client& client : clients_)
    if (client.greeted && !client.gone && ShowsScreen(client.mode)) return true;
  return false;
}

int SharedConsole::tty_fd() const { return relay_ ? relay_->program_fd() : local_->tty_fd(); }

void SharedConsole::close(std::string_view farewell) {
  if (closed_) return;
  if (suspended_) resume();
  // The last screen first, so a console shows what the door ended on.
  present();
  closed_ = true;
  const std::string bye = cp::EncodeFrame(cp::FrameType::kBye, farewell);
  const int64_t deadline = MonotonicMs() + kByeMs;
  for (Client& client : clients_) {
    if (client.gone) continue;
    client.queued += bye;
    while (!client.queued.empty()) {
      const int64_t left = deadline - MonotonicMs();
      pollfd p{client.fd, POLLOUT, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      ssize_t n = ::send(client.fd, client.queued.data(), client.queued.size(), MSG_NOSIGNAL);
      if (n <= 0 && errno != EINTR && errno != EAGAIN) break;
      if (n > 0) client.queued.erase(0, static_cast<size_t>(n));
    }
  }
  for (Client& client : clients_) ::close(client.fd);
  clients_.clear();
  CloseListener(listener_);
  local_->close(farewell);
}

}  // namespace yakka
