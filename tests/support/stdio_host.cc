/*
 * Writes the text of two door drop files and runs a door with a pty slave as its standard input,
 * output and error. The constructor forks; the parent keeps just the master, and drain() collects
 * what the door prints. wait_exit() reaps the child and keeps its status, and running() and the
 * destructor both rely on it. Once hang_up() has closed the master, sending and reading stop, but
 * the exit can still be waited for.
 */
#include "tests/support/stdio_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace yakka::test {

namespace {

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

// Eleven lines, with the minutes left on the ninth and the node on the last.
std::string StdioHostDoor32Sys(const std::string& user, int node, int minutes_left) {
  return CrLfLines({"2", "-1", "38400", "Stand-in BBS 0.9", "17", user, user, "100",
                    std::to_string(minutes_left), "1", std::to_string(node)});
}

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

StdioHost::StdioHost(const StdioHostRun& run) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The slave can be opened only after grantpt and unlockpt.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
  const std::string slave_path = ptsname(master_);
  // The parent holds the slave until the child has it, so the master never
  // reads as unused before the door starts.
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open " + slave_path);
  // Set before the fork, so the door finds 80 x 25 from its first look.
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);

  // The door gets exactly this map and inherits nothing of the test's own environment. TERM is
  // added only when the run does not set it.
  std::map<std::string, std::string> env = run.environment;
  env.try_emplace("TERM", "xterm");
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  // These pointers lead into the strings of `env_strings` and `args`, which must not change before
  // execve. Building them ahead of the fork spares the child any memory allocation.
  std::vector<char*> envp, argv;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = run.argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader without a terminal can take the slave as its controlling terminal, so
    // setsid comes first.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // The copies made by dup2 lack the close-on-exec flag and survive execve, while the original
    // slave and the master are closed by it.
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals would carry over through execve, leaving the door deaf to a
    // hang-up that the test process ignores.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
    if (chdir(run.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // _exit skips the exit handlers copied from the test process, which could otherwise remove its
    // scratch directory.
    _exit(127);
  }
  // While the parent held the slave, the master would never report EIO and wait_pty_unused() could
  // not succeed.
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Hanging up first gives the door five seconds to end by itself. The wait after SIGKILL reaps it,
// so no zombie stays behind.
StdioHost::~StdioHost() {
  hang_up();
  if (!wait_exit(std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    wait_exit(std::chrono::seconds(5));
  }
}

void StdioHost::send(const std::string& bytes) {
  size_t done = 0;
  // After ten seconds the rest of the bytes is dropped without an error.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (master_ >= 0 && done < bytes.size() && std::chrono::steady_clock::now() < end) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

void StdioHost::drain(std::chrono::milliseconds wait) {
  if (master_ < 0) return;
  pollfd p{master_, POLLIN, 0};
  int timeout = static_cast<int>(wait.count());
  // POLLIN is not asked for in the result, because a bare POLLHUP must also reach read(), where
  // EIO shows up.
  while (poll(&p, 1, timeout) > 0) {
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      received_.append(buf, static_cast<size_t>(n));
    } else {
      // EIO: no descriptor of the slave is open any more.
      if (n < 0 && errno == EIO) pty_unused_ = true;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    timeout = 0;
  }
}

const std::string& StdioHost::received() {
  drain(std::chrono::milliseconds(20));
  return received_;
}

bool StdioHost::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (received_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end || master_ < 0) return false;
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
  // The master is closed before returning, although the door itself may still be running. What it
  // printed until then stays in `received_`.
  if (pty_unused_) hang_up();
  return pty_unused_;
}

void StdioHost::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::optional<int> StdioHost::wait_exit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // A child can be reaped only once, so a status already stored is returned without another
  // waitpid.
  while (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is given as a shell does it: SIGKILL (9) becomes 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    // Reading while waiting keeps the door from blocking on a full pty and never reaching its
    // exit.
    if (master_ >= 0) drain(std::chrono::milliseconds(10));
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// A zero time-out still makes one waitpid check, so a door that has just ended is reaped here.
bool StdioHost::running() { return !wait_exit(std::chrono::milliseconds(0)); }

}  // namespace yakka::test
