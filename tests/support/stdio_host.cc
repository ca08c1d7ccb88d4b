/*
 * Builds the drop files a BBS host would write and runs a door as that host's child, with the test
 * in the caller's seat. The constructor sets up the descriptors, starts the child and closes the
 * parent's copies of the child's ends. Nothing runs in the background after that: the door's
 * output is collected only when a method calls drain(), which fills received_ and output_received_
 * and notes when the pty has ended. hang_up() closes the caller's side, and the destructor calls
 * it before it waits for the child.
 */
#include "tests/support/stdio_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/child_launch.h"

namespace yakka::test {

namespace {

// The last line gets its CR LF too, and an empty entry still takes up a line: {"2", ""} becomes
// "2\r\n\r\n".
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

std::string StdioHostDoor32Sys(const std::string& user, int node, int minutes_left) {
  return CrLfLines({"2", "-1", "38400", "Stand-in BBS 0.9", "17", user, user, "100",
                    std::to_string(minutes_left), "1", std::to_string(node)});
}

// A value is known by its line, counted here from zero: lines[3] is the file's fourth line. All 52
// are written, the unset ones as empty lines, so that the later values keep their places.
std::string StdioHostDoorSys(const std::string& user, int node, const std::string& login_time) {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[2] = "8";
  lines[3] = std::to_string(node);
  lines[4] = "Y";
  lines[9] = user;  // the user name: the host keeps no real name
  lines[10] = "Lund";
  lines[14] = "100";
  lines[16] = "03/14/93";
  lines[18] = "45";
  lines[19] = "GR";
  lines[25] = "17";
  lines[30] = "1024";
  lines[34] = "Joe Sysop";
  lines[35] = user;
  lines[43] = login_time;
  lines[44] = "08:17 AM";
  return CrLfLines(lines);
}

namespace {

// A loopback TCP listener on a port of the kernel's choice.
int ListeningSocket(sockaddr_in& addr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr = sockaddr_in{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  // The port in addr is still 0 here, which lets bind() pick a free one; getsockname() then writes
  // the chosen port back into addr, where the constructor reads it or connects to it.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
    throw std::runtime_error("no listening socket");
  return fd;
}

}  // namespace

// The time is in seconds, unlike StdioHostDoor32Sys with its minutes: the default 3480 is 58
// minutes.
std::string WwivDoor32Sys(int node, int seconds_left) {
  std::string text;
  for (const std::string& line : {std::string("0"), std::to_string(kWwivCallerFd), std::string("38400"),
                                  std::string("WWIV 5.9.0"), std::string("2"), std::string("Carl Q Caller"),
                                  std::string("CARL CALLER"), std::string("10"), std::to_string(seconds_left),
                                  std::string("1"), std::to_string(node)})
    text += line + "\n";
  return text;
}

StdioHost::StdioHost(const StdioHostRun& run) {
  // A caller typing on after the door has closed her socket is told so by
  // the write, as a telnet client is, not killed by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // slave becomes the child's standard input in both modes; output_end stays -1 when there is a
  // terminal.
  int slave = -1, output_end = -1;
  if (run.terminal) {
    // O_NOCTTY keeps the pty from becoming the test's own controlling terminal. O_CLOEXEC matters
    // for hang_up(): a copy of the master living on in another program would keep the terminal
    // from ending.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    const std::string slave_path = ptsname(master_);
    // The parent holds the slave until the child has it, so the master never
    // reads as unused before the door starts.
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throw std::runtime_error("cannot open " + slave_path);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    caller_ = master_;
  } else {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    output_ = pipe_fds[0];
    output_end = pipe_fds[1];
    slave = open("/dev/null", O_RDWR | O_CLOEXEC);
  }
  int listener = -1, door_socket = -1;
  std::vector<std::string> args = run.argv;
  if (run.door_connects_back) {
    sockaddr_in addr{};
    connect_back_ = ListeningSocket(addr);
    // Non-blocking, so that accept_door() returns at once when the door has not connected yet.
    fcntl(connect_back_, F_SETFL, fcntl(connect_back_, F_GETFL) | O_NONBLOCK);
    // Only an argument that is the placeholder and nothing else is replaced; "--port={srvPort}"
    // would go through unchanged.
    for (std::string& arg : args)
      if (arg == "{srvPort}") arg = std::to_string(ntohs(addr.sin_port));
    // With a terminal, caller_ was the master until here. Now it stays -1 until accept_door()
    // takes the door's connection.
    caller_ = -1;
  }
  if (run.caller_socket_fd >= 0 || run.leaked_listener_fd >= 0) {
    sockaddr_in addr{};
    listener = ListeningSocket(addr);
    if (run.caller_socket_fd >= 0) {
      caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // One thread can make both ends: the kernel completes the connection into the listen queue,
      // so connect() returns before accept4() is called. caller_ stays here and door_socket goes
      // to the door.
      if (connect(caller_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect the caller");
      door_socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (door_socket < 0) throw std::runtime_error("cannot accept the caller");
    }
  }
  // Passed on before the door runs: it waits for the door's first read.
  if (!run.passed_on.empty() && caller_ >= 0 && write(caller_, run.passed_on.data(), run.passed_on.size()) < 0)
    throw std::runtime_error("cannot pass on the caller's keys");

  std::map<std::string, std::string> env = run.environment;
  env.try_emplace("TERM", "xterm");
  // The sanitizer build's runtimes take their options from the environment
  // (where reports go, and that faketime may be preloaded before them):
  // they are the build's, not the host's, so they pass through.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = getenv(name)) env.try_emplace(name, value);
  // With no terminal, descriptors 1 and 2 share the pipe, so host_output() holds the door's
  // standard error as well.
  ChildLaunch door{.argv = args,
                   .dir = run.directory,
                   .fds = {{0, slave}, {1, run.terminal ? slave : output_end}, {2, run.terminal ? slave : output_end}},
                   .new_session = true,
                   .controlling_terminal = run.terminal,
                   .default_signals = true,
                   .clear_env = true,
                   .env = env};
  if (door_socket >= 0) door.fds[run.caller_socket_fd] = door_socket;
  if (run.leaked_listener_fd >= 0) door.fds[run.leaked_listener_fd] = listener;
  pid_ = StartChild(door);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // A slave still open here would keep the master from ever reading EIO, and an open output_end
  // would keep the pipe from reaching its end.
  for (int fd : {slave, output_end, door_socket, listener})
    if (fd >= 0) close(fd);
  // drain() reads output_ until nothing is left and send() expects a full caller_ to refuse a
  // write, so neither may block.
  for (int fd : {caller_, output_})
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The hang-up gives the door five seconds to end by itself. After SIGKILL the second wait collects
// the child, so no zombie is left.
StdioHost::~StdioHost() {
  hang_up();
  if (!wait_exit(std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    wait_exit(std::chrono::seconds(5));
  }
  if (output_ >= 0) close(output_);
  if (connect_back_ >= 0) close(connect_back_);
}

// A failed accept leaves caller_ at -1, so the next call tries again; once there is a caller,
// further calls do nothing.
void StdioHost::accept_door() {
  if (connect_back_ < 0 || caller_ >= 0) return;
  caller_ = accept4(connect_back_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

// One limit of ten seconds covers both the wait for a door that connects back and the writing.
// Bytes not taken by then are dropped without an error.
void StdioHost::send(const std::string& bytes) {
  size_t done = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (caller_ < 0 && connect_back_ >= 0 && std::chrono::steady_clock::now() < end) {
    accept_door();
    if (caller_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  while (caller_ >= 0 && done < bytes.size() && std::chrono::steady_clock::now() < end) {
    const ssize_t n = write(caller_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd p{caller_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

void StdioHost::drain(std::chrono::milliseconds wait) {
  accept_door();
  if (master_ >= 0 && master_ != caller_) {
    // The pty of a door whose caller is elsewhere: nobody reads it, and the
    // host closes it once no descriptor of it is open.
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) {
    }
    // master_ goes back to -1 with the close, so hang_up() does not close the same number again
    // and pty_open() turns false.
    if (n < 0 && errno == EIO) {
      pty_unused_ = true;
      close(master_);
      master_ = -1;
    }
  }
  if (output_ >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(output_, buf, sizeof buf)) > 0) output_received_.append(buf, static_cast<size_t>(n));
  }
  if (caller_ < 0) return;
  pollfd p{caller_, POLLIN, 0};
  int timeout = static_cast<int>(wait.count());
  while (poll(&p, 1, timeout) > 0) {
    char buf[4096];
    const ssize_t n = read(caller_, buf, sizeof buf);
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
    } else {
      // EIO: no descriptor of the slave is open any more.
      if (n < 0 && errno == EIO && caller_ == master_) pty_unused_ = true;
      // These two only mean that nothing came this time, so poll() decides again. Any other
      // failure, or the end of the connection (n is 0), ends this round.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    // The caller's wait applies until the first bytes come; after that the loop takes only what is
    // already there.
    timeout = 0;
  }
}

const std::string& StdioHost::host_output() {
  drain(std::chrono::milliseconds(0));
  return output_received_;
}

// The reference is to the live buffer: later reads add to it and clear_received() empties it.
const std::string& StdioHost::received() {
  drain(std::chrono::milliseconds(20));
  return received_;
}

// Searches everything received since the last clear_received(), so text that came before the call
// counts. The search precedes the time check, so what the last drain() brought is still looked at.
bool StdioHost::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (received_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end || (caller_ < 0 && connect_back_ < 0)) return false;
    drain(std::chrono::milliseconds(20));
  }
  return true;
}

bool StdioHost::wait_pty_unused(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pty_unused_ && master_ >= 0 && std::chrono::steady_clock::now() < end) {
    drain(std::chrono::milliseconds(20));
    if (!pty_unused_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // drain() has already closed a pty whose caller is elsewhere. When the pty is the caller, it
  // only sets the flag, and both names of the one descriptor are cleared here.
  if (pty_unused_ && master_ >= 0) {
    if (caller_ == master_) caller_ = -1;
    close(master_);
    master_ = -1;
  }
  return pty_unused_;
}

// caller_ and master_ may be the same descriptor, which must be closed only once. The fields end
// as -1, so a second call does nothing; output_ stays open for host_output().
void StdioHost::hang_up() {
  if (caller_ >= 0 && caller_ != master_) close(caller_);
  if (master_ >= 0) close(master_);
  master_ = caller_ = -1;
  if (connect_back_ >= 0) close(connect_back_);
  connect_back_ = -1;
}

// waitpid() yields a child's status only once, so status_ keeps it for later calls. Death by
// signal 9 gives 128 + 9 = 137. The child is checked before the time, so a timeout of 0, as
// running() uses, still looks once.
std::optional<int> StdioHost::wait_exit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    // Reading while waiting keeps a door with much to write from stalling on a full pty or socket
    // and so never ending.
    if (caller_ >= 0) drain(std::chrono::milliseconds(10));
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

bool StdioHost::running() { return !wait_exit(std::chrono::milliseconds(0)); }

}  // namespace yakka::test
