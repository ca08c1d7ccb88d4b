/*
 * Finds the keyboard devices to watch and opens them without blocking.
 */
#include "resident/keyboard_devices.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yakka {

std::vector<std::string> KeyboardPaths(const Environment& env) {
  std::vector<std::string> paths;
  if (std::optional<std::string> named = env.get("YAKKATSR_KEYBOARD")) {
    if (!named->empty()) paths.push_back(*named);
    return paths;
  }
  glob_t found{};
  // No match makes glob return non-zero, which leaves the list empty rather than being an error.
  if (glob("/dev/input/by-path/*-event-kbd", 0, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
  }
  // `found` starts zeroed, so freeing it is right after a failed glob too.
  globfree(&found);
  return paths;
}

int OpenKeyboard(const std::string& path, std::string* error) {
  struct stat st;
  int mode = O_RDONLY;
  // If stat fails the mode stays read-only, and open then reports the reason.
  if (stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) mode = O_RDWR;
  int fd = open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && error != nullptr) *error = path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace yakka
