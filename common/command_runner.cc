#include "common/command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Forks and execs argv[0] with `argv`; the exit status, 128 + the signal
// that ended it, or -1 when it could not be started. A close-on-exec pipe
// tells a failed exec from a program that ran.
int Spawn(TerminalHandOver& terminal, const std::vector<const char*>& argv) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  terminal.suspend();
  InteractiveSignalsIgnored ignored;
  pid_t pid = fork();
  if (pid == 0) {
    ::close(report[0]);
    ResetSignalsForChild();
    execv(argv[0], const_cast<char* const*>(argv.data()));
    int err = errno;
    ssize_t n = ::write(report[1], &err, sizeof err);
    (void)n;
    _exit(127);
  }
  ::close(report[1]);
  int status = -1;
  if (pid > 0) {
    int err = 0;
    ssize_t got;
    do got = ::read(report[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    int wstatus = 0;
    pid_t done;
    do done = waitpid(pid, &wstatus, 0);
    while (done < 0 && errno == EINTR);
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

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else if (c != '\0') out += c;  // no shell word can hold a NUL
  }
  return out + "'";
}

}  // namespace yakka
