// The door's console shared with attached consoles: the door draws into
// this console's buffer as into any other; present() shows it on the local
// terminal (when there is one) and sends what changed to every attached
// console; keys typed on any attached keyboard are local keys. Listening,
// accepting and serving the consoles all happen inside read_key() and
// present(), behind the one descriptor input_fd() gives for the door's
// poll, so the door's logic does not know consoles exist.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/console/console.h"
#include "common/sharing/console_access.h"
#include "common/sharing/console_protocol.h"
#include "common/sharing/console_pty_relay.h"
#include "common/sharing/console_socket.h"
#include "common/keyboard/keyboard_locks.h"

namespace yakka {

class SharedConsole : public Console {
 public:
  // Output waiting for a console above which no new screen frame is made
  // for it: it gets the screen as it then is once it has caught up.
  static constexpr size_t kQueueLimit = 16 * 1024;

  // `clock` times the seconds in the door and the hello time-out; the
  // system's when none is given. It must outlive the console.
  explicit SharedConsole(std::unique_ptr<Console> local, const Clock* clock = nullptr);
  ~SharedConsole() override;

  // Starts taking consoles: the run directory from `env`, node YAKKA_NODE
  // when it is set, else the lowest free one. False with `error` (the door
  // then runs on as before, without consoles).
  bool serve(const Environment& env, const std::string& program, std::string& error);
  int node() const { return listener_.node; }
  const std::string& socket_path() const { return listener_.socket_path; }
  // Why the usual run directory was passed over for the one in use; "" when it was not.
  const std::string& passed_over() const { return passed_over_; }
  // The lights attached consoles are shown (read at each present).
  void show_locks_from(KeyboardLocks* locks) { locks_ = locks; }
  // Who typed the key read last: "local keyboard", "yakkacon, user NAME",
  // or "web console, account NAME (user NAME)" for a relay naming its
  // account in its hello.
  std::string key_source() const;
  // The node's line in the console list; sent to every console on a change.
  void set_status(const console_protocol::NodeStatus& status);

  void present() override;
  std::optional<Key> read_key() override;
  bool take_input() override;
  void expect_cursor_report() override { local_->expect_cursor_report(); }
  int input_fd() const override;
  int key_timeout_ms() const override;
  bool monochrome() const override { return local_->monochrome(); }
  void beep() override;
  void suspend() override;
  void resume() override;
  int program_terminal() const override;
  std::vector<std::pair<std::string, std::string>> program_environment() const override;
  // The socket and the other consoles go on being served while the
  // program runs: lists, pages on other nodes and new consoles never wait
  // for it.
  void serve_while_handed_over(int wake_fd, int timeout_ms) override;
  void close(std::string_view farewell) override;
  bool stop_requested() const override { return local_->stop_requested(); }
  int tty_fd() const override;
  // Also true while a console shows the screen.
  bool shows_screen() const override;
  // Whether the door's own terminal shows the screen, consoles or not.
  bool has_local_screen() const { return local_->shows_screen(); }

 private:
  struct Client {
    int fd = -1;
    uint64_t id = 0;
    console_protocol::FrameReader reader{console_protocol::FrameReader::Side::kDoorReads};
    // Has every frame since its last whole screen, so it takes the frame
    // made once for all such consoles; else it is sent a whole screen as
    // soon as it has room for one.
    bool in_step = false;
    std::string queued;
    bool greeted = false;  // its hello came
    console_protocol::Mode mode = console_protocol::Mode::kList;
    console_protocol::WindowSize size;
    std::string term;  // its TERM, from its hello
    std::string account;  // the account a relay serves, from its hello
    uid_t uid = 0;        // from its socket's peer credentials
    int64_t accepted_ms = 0;
    bool told_busy = false;  // shown the notice of a program run for another console
    bool gone = false;
    bool want_write = false;  // registered for writability
  };
  struct TypedKey {
    Key key;
    uint64_t client_id = 0;
  };

  // Serves the socket and the consoles; true when any of them had something.
  bool service();
  void forget_hung_up_terminal();
  void accept_clients();
  void read_client(Client& client);
  void take_frame(Client& client, const console_protocol::Frame& frame);
  void queue(Client& client, const std::string& bytes);
  void flush(Client& client);
  void watch_writes(Client& client);
  void drop_gone_clients();
  void send_screens();
  void tell_busy();
  void accept_spent();
  LockStates locks() const;
  Client* asking_client();

  std::unique_ptr<Console> local_;
  KeyboardLocks* locks_ = nullptr;
  ConsoleListener listener_;
  int epoll_fd_ = -1;
  std::string program_;
  std::list<Client> clients_;
  uint64_t next_id_ = 1;
  std::deque<TypedKey> keys_;
  uint64_t asking_id_ = 0;  // the console whose key was read last; 0: the local keyboard
  console_protocol::NodeStatus status_;
  const Clock& clock_;
  int64_t started_ms_ = 0;
  bool suspended_ = false;
  bool closed_ = false;
  console_protocol::ScreenSender sender_;  // what the consoles in step have
  // The generation of screen() the local console's buffer was last made
  // into; not valid after it showed something else (the busy notice).
  uint64_t local_copy_generation_ = 0;
  bool local_copy_valid_ = false;
  std::unique_ptr<ConsolePtyRelay> relay_;
  uint64_t relay_id_ = 0;
  int local_input_fd_ = -1;  // watched in the epoll set while >= 0
  ConsoleAccess access_;
  // Kept open so that at the descriptor limit a connection can still be
  // taken and closed, instead of staying ready and waking every poll.
  int spare_fd_ = -1;
  std::string passed_over_;
};

}  // namespace yakka
