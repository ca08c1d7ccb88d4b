#include "resident/reason_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace yakka {

ReasonLines ReadReasonFile(const PathResolver& resolver, const std::string& system_directory) {
  std::string path = resolver.resolve(system_directory + kReasonFileName);
  // No O_TRUNC: the door may be writing its record right now, and shared
  // access must never cut it. O_CREAT leaves a missing file behind empty.
  int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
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
