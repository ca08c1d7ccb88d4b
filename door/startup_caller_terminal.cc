/*
 * Tells whether the caller's line and the door's own terminal are one object, by comparing what
 * stat and fstat report, not by path names. CallerIsOnDoorTerminal takes the port from the drop
 * file and asks LineIsOneOf about the standard descriptors, while TerminalHangUpIsNotTheCallers
 * looks at a line already opened.
 */
#include "door/startup_caller_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <exception>

#include "common/host/dorinfo.h"
#include "door/line/line.h"
#include "door/line/line_fd.h"

namespace yakka {

namespace {

// The same terminal device (one tty may have several names, each its own
// inode), or the same file, socket or pipe.
bool SameObject(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool LineIsOneOf(std::string_view line_name, std::span<const int> terminal_fds) {
  if (line_name == "/dev/tty") return true;
  struct stat line {};
  if (line_name.starts_with(kTelnetFdLinePrefix) || line_name.starts_with(kFdLinePrefix)) {
    const std::optional<int> fd = HandedOverDescriptor(line_name);
    // A descriptor that does not parse or is closed names no object, so it cannot match.
    if (!fd || fstat(*fd, &line) != 0) return false;
  } else if (line_name.empty() || stat(std::string(line_name).c_str(), &line) != 0) {
    return false;
  }
  // /dev/tty by another name: whatever the controlling terminal is.
  if (S_ISCHR(line.st_mode) && line.st_rdev == makedev(5, 0)) return true;
  for (int fd : terminal_fds) {
    struct stat terminal {};
    // A closed standard descriptor makes fstat fail and is passed over, so the remaining ones are
    // still compared.
    if (fstat(fd, &terminal) == 0 && SameObject(line, terminal)) return true;
  }
  return false;
}

bool CallerIsOnDoorTerminal(const Environment& env, const Files& files) {
  DorinfoLine line;
  try {
    if (!files.exists(kDorinfoName)) return false;
    line = ReadDorinfo(files);
  } catch (const std::exception&) {
    return false;
  }
  // In local mode the port named beside the zero baud is not a line in use.
  if (line.baud == 0) return false;
  constexpr int kStandardFds[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  return LineIsOneOf(LineNameFor(env, line.port), kStandardFds);
}

bool TerminalHangUpIsNotTheCallers(const Line& line, int console_tty_fd) {
  return console_tty_fd < 0 && line.poll_fd() >= 0 && IsConnectedSocket(line.poll_fd());
}

}  // namespace yakka
