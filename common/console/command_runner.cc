#include "common/console/command_runner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/clock.h"

namespace yakka {
namespace {

// While the child has the terminal, a Ctrl-C or Ctrl-\ typed there is meant
// for it, not an order to end the program (as system() does it).
class InteractiveSignalsIgnored {
 public:
  InteractiveSignalsIgnored() {
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~InteractiveSignalsIgnored() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }

 private:
  struct sigaction old_int_, old_quit_;
};

// In the child, between fork and exec: the program's handlers and mask
// must not leak into the other program.
void ResetSignalsForChild() {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: `fd` becomes its controlling terminal and its standard
// input, output and error, in a session of its own, so that job control
// and a hang-up reach the program as on a terminal of its own.
void UseTerminal(int fd) {
  setsid();
  ioctl(fd, TIOCSCTTY, 0);
  for (int target = 0; target <= 2; ++target) dup2(fd, target);
  if (fd > 2) ::close(fd);
}

// In the child, on the program's own terminal: a socket on standard input
// is a connection of the host's (to the caller, it may be), never the
// program's keyboard, so the program reads /dev/null instead.
void NoSocketOnStandardInput() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  const int null = ::open("/dev/null", O_RDONLY);
  if (null < 0) {
    ::close(STDIN_FILENO);
    return;
  }
  dup2(null, STDIN_FILENO);
  if (null != STDIN_FILENO) ::close(null);
}

// The program's process group gets the foreground of the door's own
// terminal (and gives it back), as a shell does for its jobs, so that it
// reads the keyboard and a signal for it ends all of it. Called in the
// child and in the parent, whichever comes first.
void GiveForeground(pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, group);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The environment the program gets: ours, with `overrides` in place of
// the variables of the same names. Made before fork: the child may not
// allocate (another thread may hold the allocator's lock).
std::vector<std::string> ProgramEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : overrides)
      if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=')
        replaced = true;
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) out.push_back(name + "=" + value);
  return out;
}

// How often the wait looks at the stop flag when nothing wakes it.
constexpr int kWaitTickMs = 250;
// After the hang-up, how long the program may take to end before it is killed.
constexpr int64_t kHangUpGraceMs = 2000;

// Waits for the program while the terminal serves what must go on. An
// orderly end asked of this program hangs up on the program's process
// group, then kills it when it is still there after the grace.
pid_t WaitServing(TerminalHandOver& terminal, pid_t pid, int& wstatus) {
  const int ended_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int64_t hung_up_ms = -1;
  bool killed = false;
  pid_t done;
  for (;;) {
    done = waitpid(pid, &wstatus, WNOHANG);
    if (done != 0 && !(done < 0 && errno == EINTR)) break;
    if (terminal.stop_requested()) {
      if (hung_up_ms < 0) {
        killpg(pid, SIGHUP);
        killpg(pid, SIGCONT);
        hung_up_ms = terminal.monotonic_ms();
      } else if (!killed && terminal.monotonic_ms() - hung_up_ms >= kHangUpGraceMs) {
        killpg(pid, SIGKILL);
        killed = true;
      }
    }
    terminal.serve_while_handed_over(ended_fd, kWaitTickMs);
  }
  // The rest of the group, when the hang-up reached only its leader (it was
  // still starting them).
  if (hung_up_ms >= 0) killpg(pid, SIGHUP);
  if (ended_fd >= 0) ::close(ended_fd);
  return done;
}

// Forks and execs argv[0] with `argv`; the exit status, 128 + the signal
// that ended it, or -1 when it could not be started. A close-on-exec pipe
// tells a failed exec from a program that ran. The program is the leader of
// a process group of its own.
int Spawn(TerminalHandOver& terminal, const std::vector<const char*>& argv) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  terminal.suspend();
  const int program_tty = terminal.program_terminal();
  const std::vector<std::string> environment = ProgramEnvironment(terminal.program_environment());
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  // Our own terminal, when this program has its foreground.
  const bool own_foreground = program_tty < 0 && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  InteractiveSignalsIgnored ignored;
  pid_t pid = fork();
  if (pid == 0) {
    ::close(report[0]);
    if (program_tty >= 0) {
      UseTerminal(program_tty);
    } else {
      setpgid(0, 0);
      if (own_foreground) GiveForeground(getpid());
      NoSocketOnStandardInput();
    }
    ResetSignalsForChild();
    execve(argv[0], const_cast<char* const*>(argv.data()), envp.data());
    int err = errno;
    ssize_t n = ::write(report[1], &err, sizeof err);
    (void)n;
    _exit(127);
  }
  ::close(report[1]);
  int status = -1;
  if (pid > 0) {
    if (program_tty < 0) {
      setpgid(pid, pid);  // fails harmlessly once the child has exec'd
      if (own_foreground) GiveForeground(pid);
    }
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    int wstatus = 0;
    const pid_t done = WaitServing(terminal, pid, wstatus);
    if (own_foreground) GiveForeground(getpgrp());
    if (got > 0) status = -1;
    else if (done == pid && WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
    else if (done == pid && WIFSIGNALED(wstatus)) status = 128 + WTERMSIG(wstatus);
  }
  ::close(report[0]);
  terminal.resume();
  return status;
}

}  // namespace

int RunCommand(TerminalHandOver& terminal, const std::string& command) {
  // A NUL would cut the command short where the shell sees it.
  if (command.find('\0') != std::string::npos) return -1;
  return Spawn(terminal, {"/bin/sh", "-c", command.c_str(), nullptr});
}

int RunCommand(TerminalHandOver& terminal, const std::string& script,
               const std::vector<std::string>& arguments) {
  if (script.find('\0') != std::string::npos) return -1;
  // $0 as a plain "sh -c" has it, so the shell's complaints read the same.
  std::vector<const char*> argv = {"/bin/sh", "-c", script.c_str(), "sh"};
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return -1;
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  return Spawn(terminal, argv);
}

int RunShell(TerminalHandOver& terminal) {
  const char* shell = std::getenv("SHELL");
  if (shell && *shell == '/' && access(shell, X_OK) == 0) {
    int status = Spawn(terminal, {shell, nullptr});
    if (status != -1) return status;
  }
  return Spawn(terminal, {"/bin/sh", nullptr});
}

bool StartDetached(const std::string& command,
                   const std::vector<std::pair<std::string, std::string>>& variables,
                   const std::function<void(const std::string&)>& failed) {
  if (command.find('\0') != std::string::npos) {
    failed("the command holds a NUL");
    return false;
  }
  // Two forks, so the program never waits for the command and no process
  // is left unreaped: the middle one ends at once, the watcher below it
  // goes to init and reports the command's end.
  const pid_t middle = fork();
  if (middle < 0) {
    failed(std::string("cannot start a process: ") + std::strerror(errno));
    return false;
  }
  if (middle == 0) {
    ResetSignalsForChild();
    setsid();  // the door's terminal hanging up must not end the command
    close_range(3, ~0U, 0);
    const pid_t watcher = fork();
    if (watcher != 0) _exit(watcher < 0 ? 1 : 0);
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      for (int target = 0; target <= 2; ++target) dup2(null, target);
      if (null > 2) ::close(null);
      for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (child < 0) {
      failed(std::string("cannot start a process: ") + std::strerror(errno));
      _exit(1);
    }
    int wstatus = 0;
    pid_t done;
    do done = waitpid(child, &wstatus, 0);
    while (done < 0 && errno == EINTR);
    if (done == child && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 0)
      failed("exit status " + std::to_string(WEXITSTATUS(wstatus)));
    else if (done == child && WIFSIGNALED(wstatus))
      failed("ended by signal " + std::to_string(WTERMSIG(wstatus)));
    _exit(0);
  }
  int wstatus = 0;
  pid_t done;
  do done = waitpid(middle, &wstatus, 0);
  while (done < 0 && errno == EINTR);
  if (done != middle || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
    failed("cannot start a process");
    return false;
  }
  return true;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else if (c != '\0') out += c;  // no shell word can hold a NUL
  }
  return out + "'";
}

}  // namespace yakka
