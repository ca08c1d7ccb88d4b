// A console's connection to a door's socket: frames in, encoded frames out,
// never blocking unless asked to wait. Frames the door cannot take at once
// wait in a bounded buffer, so a door that stops reading cannot make the
// console hold much.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sharing/console_access.h"
#include "common/sharing/console_protocol.h"

namespace yakka {

class ConsolePeer {
 public:
  static constexpr size_t kMaxUnsent = 64 * 1024;

  // Connects to the door at `socket_path`, checked as `access` allows;
  // null with `error`. A Unix socket connects at once or not at all.
  static std::unique_ptr<ConsolePeer> Connect(const std::string& socket_path, const ConsoleAccess& access,
                                              std::string& error);
  ~ConsolePeer();
  ConsolePeer(const ConsolePeer&) = delete;
  ConsolePeer& operator=(const ConsolePeer&) = delete;

  int fd() const { return fd_; }
  // Reads what is there (a busy door is read on at the next turn, so it
  // cannot starve others) and sends what waits. False once the stream ended
  // or broke the protocol.
  bool read_available();
  std::optional<console_protocol::Frame> next_frame() { return reader_.next(); }
  // Queues one encoded frame; false when it had to be dropped (the buffer is
  // full or the connection gone).
  bool send(std::string frame);
  // Waits up to `timeout_ms` until every queued frame is sent.
  bool wait_sent(int timeout_ms);
  // Waits up to `timeout_ms` for something to read.
  void wait_readable(int timeout_ms);
  bool open() const { return !closed_ && !reader_.broken(); }

 private:
  explicit ConsolePeer(int fd) : fd_(fd) {}
  bool flush();

  int fd_;
  console_protocol::FrameReader reader_{console_protocol::FrameReader::Side::kConsoleReads};
  std::string unsent_;
  bool closed_ = false;
};

struct DoorEntry {
  int node = 0;
  std::string socket_path;
};

// The door sockets of `run_dir` in node order (stale ones included: a door
// that was killed left them, and connecting tells).
std::vector<DoorEntry> FindDoors(const std::string& run_dir);

}  // namespace yakka
