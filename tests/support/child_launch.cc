/*
 * Forks a child and turns it into the program or function that a launch describes. StartChild
 * forks and hands the child to BecomeChild, which runs SetUp and then the body or execvp, and
 * never returns. RunChild waits for the exit status, while a pid from StartChild stays the
 * caller's to reap, for instance through StopChild.
 */
#include "tests/support/child_launch.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yakka::test {
namespace {

// The child's steps; false when one failed.
bool SetUp(const ChildLaunch& launch) {
  if (launch.user) {
    const ChildUser& user = *launch.user;
    const bool groups = user.name.empty() ? setgroups(user.groups.size(), user.groups.data()) == 0
                                          : initgroups(user.name.c_str(), user.gid) == 0;
    // Groups go before setuid, since a process that has given up root may no longer change them.
    if (!groups || setgid(user.gid) != 0 || setuid(user.uid) != 0) return false;
  }
  if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) return false;
  if (launch.umask) ::umask(*launch.umask);
  // Copies first, so that a source that is also a target is not lost.
  std::map<int, int> copies;
  for (const auto& [target, source] : launch.fds) {
    // Copies start at 100, clear of low targets, so {0: 5, 5: 0} swaps the two; dup2 leaves the
    // target open across exec.
    const int copy = fcntl(source, F_DUPFD_CLOEXEC, 100);
    if (copy < 0) return false;
    copies[target] = copy;
  }
  for (const auto& [target, copy] : copies) {
    if (dup2(copy, target) != target) return false;
    close(copy);
  }
  std::map<std::string, int> opened;
  for (const auto& [target, path] : launch.files) {
    // Descriptors 1 and 2 on one path share an offset, so neither overwrites the other's output.
    auto it = opened.find(path);
    if (it == opened.end()) {
      const int flags = path == "/dev/null" ? O_RDWR : target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
      const int fd = open(path.c_str(), flags, 0644);
      if (fd < 0) return false;
      it = opened.emplace(path, fd).first;
    }
    if (it->second != target && dup2(it->second, target) != target) return false;
  }
  if (launch.new_session) setsid();
  // Needs the session from setsid and descriptor 0 already in place.
  if (launch.controlling_terminal && ioctl(0, TIOCSCTTY, 0) != 0) return false;
  if (launch.default_signals) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) signal(sig, SIG_DFL);
  }
  if (launch.clear_env) clearenv();
  for (const std::string& name : launch.unset) unsetenv(name.c_str());
  for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
  return true;
}

}  // namespace

pid_t StartChild(const ChildLaunch& launch) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  BecomeChild(launch);
}

void BecomeChild(const ChildLaunch& launch) {
  if (!SetUp(launch)) _exit(126);
  // _exit skips the exit handlers and stdio buffers inherited from the test.
  if (launch.body) _exit(launch.body());
  std::vector<char*> argv;
  for (const std::string& word : launch.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  if (argv[0] != nullptr) execvp(argv[0], argv.data());
  _exit(127);
}

int RunChild(const ChildLaunch& launch) {
  const pid_t pid = StartChild(launch);
  if (pid < 0) return -1;
  int status = 0;
  // Death by a signal gives -1, too.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(20000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace yakka::test
