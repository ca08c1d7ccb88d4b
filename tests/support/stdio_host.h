// A stand-in for BBS software that runs native doors: it spawns the door
// entry as a session leader, with the environment replaced by the host's
// (no HOME, no PATH, TERM=xterm), writes the drop file as such hosts write
// it and plays the caller. ENiGMA½'s way: a new pty per run whose master
// is the caller, closed (SIGHUP) when the caller hangs up. WWIV 5's ways:
// the same pty (STDIO doors), or no terminal at all (output to the host's
// pipe) with the caller's socket open on descriptor 6, in every mode its
// listening socket leaked on descriptor 3, and the Enter that chose the
// door from the menu passed on to the door.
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
// DOOR32.SYS as WWIV 5 writes it, LF line ends: comm type 0 for every
// caller, the caller's socket as handle 6, the time left in seconds.
std::string WwivDoor32Sys(int node = 1, int seconds_left = 3480);

// Where the stand-in host puts the caller's socket and its own listening
// socket when it hands them to the door, as WWIV 5 does.
inline constexpr int kWwivCallerFd = 6;
inline constexpr int kWwivListenerFd = 3;

struct StdioHostRun {
  std::string directory;              // the door's current directory
  std::vector<std::string> argv;      // argv[0] is the program's path
  std::map<std::string, std::string> environment;  // the whole environment; TERM=xterm unless set
  // False: no terminal at all, standard input /dev/null and output to a
  // pipe the host reads (a host's daemon running the door).
  bool terminal = true;
  // >= 0: the caller is on a TCP connection, the door's end open on this
  // descriptor; send() and received() then go over it.
  int caller_socket_fd = -1;
  // >= 0: the host's own listening socket, left open on this descriptor.
  int leaked_listener_fd = -1;
  // True: the host listens on a port of its own and the door connects to
  // it (ENiGMA½'s socket doors); "{srvPort}" in argv is that port, and the
  // connection is the caller. The host closes its pty once no descriptor
  // of it is open.
  bool door_connects_back = false;
  // What the caller typed in the host's menu that the host passes on to
  // the door as it starts (WWIV: the Enter that chose the door).
  std::string passed_on;
};

class StdioHost {
 public:
  explicit StdioHost(const StdioHostRun& run);
  ~StdioHost();
  StdioHost(const StdioHost&) = delete;
  StdioHost& operator=(const StdioHost&) = delete;

  pid_t pid() const { return pid_; }
  // The caller's keys, as the host passes them: raw bytes into the pty, or
  // onto the caller's socket.
  void send(const std::string& bytes);
  // Everything the door wrote to the caller so far, after reading what waits.
  const std::string& received();
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void clear_received() { received_.clear(); }
  // The host's own check on a socket door: true once no descriptor of the
  // pty's slave is open any more (the master reads EIO), when the host
  // closes the pty - as it does on the caller's hang-up.
  bool wait_pty_unused(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The caller hangs up: the host closes the pty's master (and the caller
  // the connection).
  void hang_up();
  bool pty_open() const { return master_ >= 0; }
  // What the door wrote to the host's pipe, with no terminal.
  const std::string& host_output();
  // The door's exit status once it ended within `timeout` (128 + signal for
  // a signal); nullopt while it runs.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
  bool running();

 private:
  void drain(std::chrono::milliseconds wait);

  int master_ = -1;
  int caller_ = -1;  // the caller's end: the master or the connection
  int output_ = -1;  // the host's pipe, with no terminal
  int connect_back_ = -1;  // the port the door connects to
  void accept_door();
  std::string output_received_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool pty_unused_ = false;
  std::string received_;
};

}  // namespace yakka::test
