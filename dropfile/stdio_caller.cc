/*
 * Decides from the drop file, the environment and the process's descriptors where the caller is,
 * and supplies a descriptor for a caller on standard input. CallerOfLocalMode settles what a drop
 * file's local mode means, CallerOnStdio whether standard input is the line, and OpenStdioLine
 * then checks and opens it.
 */
#include "dropfile/stdio_caller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/host/line_names.h"

namespace yakka {

bool CallerOnStdio(const DropInfo& info, const Environment& env, bool forced) {
  if (forced) return true;
  if (info.format == DropFormat::kDoor32Sys) {
    if (info.comm == CommType::kLocal) return false;
    // Handle -1 gives true and handle 7 false; handle 0 gives true on a terminal but false on a
    // pipe.
    return info.handle < 0 || (info.handle <= STDERR_FILENO && isatty(info.handle));
  }
  return info.com_port > 0 && !env.get("YAKKA_COM" + std::to_string(info.com_port)) && isatty(STDIN_FILENO);
}

LocalModeCaller CallerOfLocalMode(const DropInfo& info, const Environment& env) {
  if (info.format == DropFormat::kDoor32Sys) {
    if (info.comm != CommType::kLocal) return LocalModeCaller::kNotAsked;
    if (info.handle >= 0 && IsConnectedSocket(info.handle)) return LocalModeCaller::kSocketOfLine2;
  } else if (info.com_port != 0 || env.get("YAKKA_COM0")) {
    return LocalModeCaller::kNotAsked;
  }
  if (isatty(STDIN_FILENO) || IsConnectedSocket(STDIN_FILENO)) return LocalModeCaller::kStandardInput;
  return LocalModeCaller::kNone;
}

StdioLine OpenStdioLine() {
  if (IsConnectedSocket(STDIN_FILENO)) return {STDIN_FILENO, true};
  if (!isatty(STDIN_FILENO))
    throw std::runtime_error("standard input is neither a terminal nor a socket: it cannot be the caller's line");
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return {STDIN_FILENO, false};
  // Opened for reading only: the same terminal again, both ways.
  const char* name = ttyname(STDIN_FILENO);
  // O_NOCTTY keeps this open from making the terminal the controlling one.
  const int fd = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (fd < 0)
    throw std::runtime_error(std::string("cannot open the terminal on standard input for writing: ") +
                             strerror(name ? errno : ENOTTY));
  return {fd, false};
}

}  // namespace yakka
