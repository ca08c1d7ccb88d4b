// The doors' console sockets as yakkaweb reaches them: every door's status
// over a connection in list mode kept open per node, and an attached
// console per browser. The run directory is watched for sockets coming
// and going, and the list connections are polled together, so a door's
// status reaches the list as the door sends it. Each door is checked to run as this user, root or
// the owner of the run directory before anything is read from it, so a
// stranger's socket can never pose as a door.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/sharing/console_access.h"
#include "common/sharing/console_peer.h"
#include "common/sharing/console_protocol.h"
#include "common/sharing/console_session.h"
#include "common/environment.h"
#include "common/files/directory_watch.h"
#include "web/door_link.h"
#include "web/request_log.h"

namespace yakka {

// The door's socket and the conversation on it, as one.
struct DoorConnection {
  // Connects and says hello; null with `error` set when the door cannot be
  // reached or is not trusted.
  static std::unique_ptr<DoorConnection> Open(const std::string& socket_path,
                                              const ConsoleAccess& access,
                                              console_protocol::Mode mode, std::string* error,
                                              const std::string& account = "");
  // Reads what came into events; sends what the session queued.
  std::vector<ConsoleEvent> read();
  void send();

  std::unique_ptr<ConsolePeer> peer;
  ConsoleSession session;
};

class AttachedDoorSocket : public AttachedDoor {
 public:
  explicit AttachedDoorSocket(std::unique_ptr<DoorConnection> connection)
      : connection_(std::move(connection)) {}
  ~AttachedDoorSocket() override;

  int fd() const override { return connection_->peer->fd(); }
  bool read_ready() override;
  const CellBuffer& screen() const override { return connection_->session.screen(); }
  uint64_t screen_generation() const override { return connection_->session.screen_generation(); }
  bool take_bell() override;
  bool handed_over() const override { return handed_over_; }
  bool take_hand_over() override;
  std::string take_output() override;
  bool take_redraw() override;
  bool send_keys(std::string_view terminal_bytes) override;
  std::string ended_reason() const override { return ended_reason_; }

 private:
  bool take_event(const ConsoleEvent& event);
  bool end(std::string reason);

  std::unique_ptr<DoorConnection> connection_;
  bool bell_ = false;
  bool handed_over_ = false;
  bool hand_over_begun_ = false;
  bool redraw_ = false;
  std::string output_;
  std::string ended_reason_;
  bool ended_ = false;
};

class DoorSockets : public DoorDirectory {
 public:
  // Nodes beyond this many sockets are not watched.
  static constexpr size_t kMaxDoors = 256;

  // A socket that refuses (a door binds before it listens, or a killed
  // door left it) is tried again this soon after it appeared, then at
  // the slower pace, as long as it refuses.
  static constexpr int kFirstRetryMs = 20;
  static constexpr int kRetryMs = 1000;

  // Doors that cannot be watched are logged once each.
  DoorSockets(Environment env, const RequestLog& log);
  ~DoorSockets() override;
  DoorSockets(const DoorSockets&) = delete;
  DoorSockets& operator=(const DoorSockets&) = delete;

  std::vector<DoorSummary> list() override;
  int events_fd() const override { return epoll_fd_; }
  std::unique_ptr<AttachedDoor> attach(int node, const std::string& account, bool watch,
                                       std::string* error) override;

 private:
  // What woke the descriptor: the nodes with frames waiting, and whether
  // the run directory is to be looked through again.
  void take_wakes(std::vector<int>* ready_nodes);
  // Finds the run directory as the doors do, watches it, and connects to
  // the sockets not watched yet.
  void rescan();
  void retry_in(int ms);
  // Takes a node's frames in; false when its door has gone.
  bool read_node(int node);

  struct Watched {
    std::unique_ptr<DoorConnection> connection;
    std::optional<DoorSummary> summary;
    // A door reports its time when its status changes; the list counts on
    // from then.
    int64_t summary_ms = 0;
  };
  Environment env_;
  const RequestLog& log_;
  int epoll_fd_ = -1;
  int timer_fd_ = -1;
  DirectoryWatch run_watch_;
  std::string run_path_;  // the directory watched, "" for none
  bool rescan_due_ = true;
  bool woken_by_change_ = false;  // the rescan comes from a change seen, not the retry
  std::map<int, Watched> watched_;
  std::map<int, std::string> refused_;  // node -> the reason last logged
};

}  // namespace yakka
