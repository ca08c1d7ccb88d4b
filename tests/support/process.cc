/*
 * Runs commands, reads and writes whole files, polls, and finds the viewer's process by connecting
 * to its socket. RunCommand sets the run directory before starting the shell, since a child takes
 * its environment at that moment.
 */
#include "tests/support/process.h"

#include "tests/support/run_directory.h"

#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace yakka::test {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  UseProcessRunDirectory();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: "exit 3" arrives as 768 and becomes 3 here.
  // Death by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  // One last look after the deadline, so a condition met during the final sleep still counts, and
  // a zero timeout tests it once.
  return done();
}

pid_t ResidentViewerPid(const std::string& id) {
  // The viewer's abstract socket: NUL, the identifier, "-" and the uid.
  const std::string address = std::string(1, '\0') + id + "-" + std::to_string(geteuid());
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, address.data(), std::min(address.size(), sizeof sa.sun_path));
  pid_t pid = 0;
  // Each byte within the given length belongs to an abstract name, so the length must stop at its
  // end. For identifier "x1" and uid 1000 the name is 8 bytes; passing sizeof sa would look for
  // one padded with NULs.
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa),
              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size())) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel names the peer's process, so no message needs to be exchanged.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
  }
  close(fd);
  return pid;
}

std::string Artefact(const std::string& name) {
  // mkdir makes this last level only, and its failure is ignored because the directory usually
  // exists already.
  const std::string dir = std::string(YAKKA_BIN_DIR) + "/../test-artifacts";
  ::mkdir(dir.c_str(), 0755);
  return dir + "/" + name;
}

}  // namespace yakka::test
