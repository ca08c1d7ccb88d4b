// A stand-in for BBS software that runs native doors on the caller's own
// terminal: it spawns the door entry on a new pty as a session leader, with
// the environment replaced by the host's (no HOME, no PATH, TERM=xterm),
// writes the drop file as such hosts write it, plays the caller on the
// pty's master, and closes the pty when the caller hangs up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yakka::test {

// What a stdio host writes: door32.sys (lower case) with comm type 2 and
// handle -1, and a DOOR.SYS with "COM1:", 12-hour times and the user name
// where the real name might be.
std::string StdioHostDoor32Sys(const std::string& user, int node, int minutes_left = 45);
std::string StdioHostDoorSys(const std::string& user, int node, const std::string& login_time = "09:05 PM");

struct StdioHostRun {
  std::string directory;              // the door's current directory
  std::vector<std::string> argv;      // argv[0] is the program's path
  std::map<std::string, std::string> environment;  // the whole environment; TERM=xterm unless set
};

class StdioHost {
 public:
  explicit StdioHost(const StdioHostRun& run);
  ~StdioHost();
  StdioHost(const StdioHost&) = delete;
  StdioHost& operator=(const StdioHost&) = delete;

  pid_t pid() const { return pid_; }
  // The caller's keys, as the host passes them: raw bytes into the pty.
  void send(const std::string& bytes);
  // Everything the door wrote to the caller so far, after reading what waits.
  const std::string& received();
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void clear_received() { received_.clear(); }
  // The host's own check on a socket door: true once no descriptor of the
  // pty's slave is open any more (the master reads EIO), when the host
  // closes the pty - as it does on the caller's hang-up.
  bool wait_pty_unused(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The caller hangs up: the host closes the pty's master.
  void hang_up();
  bool pty_open() const { return master_ >= 0; }
  // The door's exit status once it ended within `timeout` (128 + signal for
  // a signal); nullopt while it runs.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  bool running();

 private:
  void drain(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool pty_unused_ = false;
  std::string received_;
};

}  // namespace yakka::test
