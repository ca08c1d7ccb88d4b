#include "resident/reason_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace yakka {

ReasonLines ReadReasonFile(const PathResolver& resolver, const std::string& system_directory) {
  std::string path = resolver.resolve(system_directory + kReasonFileName);
  // Only read: the door may be writing its record right now, and a viewer
  // run as root must never create a file where a link points. O_NONBLOCK
  // keeps a FIFO in the file's place from holding the copy up.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return DecodeReasonRecord({});
  std::string bytes(kReasonRecordSize, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return DecodeReasonRecord(bytes);
}

std::string AbsoluteSystemDirectory(const PathResolver& resolver, const std::string& system_directory) {
  std::string dir = system_directory.empty() ? std::string() : resolver.resolve(system_directory);
  if (!dir.empty() && dir.front() == '/') {
    if (dir.back() != '/') dir += '/';
    return dir;
  }
  std::string cwd;
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) != nullptr) cwd = buffer;
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return cwd + dir;
}

}  // namespace yakka
