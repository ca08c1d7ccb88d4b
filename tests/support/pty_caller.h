// The caller's side of a pty line: the door opens the slave (YAKKA_COMn),
// the test reads and writes the master as the caller's terminal would.
#pragma once

#include <chrono>
#include <string>

namespace yakka::test {

class PtyCaller {
 public:
  PtyCaller();
  ~PtyCaller();
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  void send(const std::string& bytes);
  // Everything received so far (kept across calls), after reading what is
  // waiting for up to `wait`.
  const std::string& received(std::chrono::milliseconds wait = std::chrono::milliseconds(50));
  // Waits until `text` has been received.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void clear_received() { received_.clear(); }
  // The caller hangs up: the master is closed.
  void hang_up();
  int master_fd() const { return master_; }

 private:
  void drain(std::chrono::milliseconds wait);

  int master_ = -1;
  int slave_keepalive_ = -1;  // keeps the pty open until the door has it
  std::string slave_path_;
  std::string received_;
};

}  // namespace yakka::test
