#include "dropfile/door_exec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/sharing/console_socket.h"

namespace yakka {

std::string DoorProgram() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  const size_t slash = path.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/yakka";
}

namespace {

// The door runs in the work directory, so a system directory meant from
// where yakkadrop was started must not change its meaning: a relative RA
// becomes absolute, and without RA the starting directory is the system
// directory, as it was the door's current directory before. A DOS path
// (C:\RA) stays for the door's drive variables.
void KeepSystemDirectory() {
  char here[PATH_MAX] = {};
  if (getcwd(here, sizeof here) == nullptr) return;
  const char* ra = getenv("RA");
  const std::string value = ra ? ra : "";
  const bool dos_path = value.size() >= 2 && value[1] == ':';
  if (value.empty()) setenv("RA", here, 1);
  else if (value[0] != '/' && !dos_path) setenv("RA", (std::string(here) + "/" + value).c_str(), 1);
}

// YAKKA_NODE for the door: the node the drop file names, when the entry
// has not set the variable itself and the number is one a door can serve.
void PassNode(int node) {
  const char* set = getenv("YAKKA_NODE");
  if ((set != nullptr && *set != 0) || node < 1 || node > kMaxConsoleNode) return;
  setenv("YAKKA_NODE", std::to_string(node).c_str(), 1);
}

}  // namespace

std::string ExecDoor(const std::string& door, const std::vector<std::string>& args, const std::string& dir,
                     const HandOff& plan, int handle, int node) {
  // The door's console socket, the page alert and the consoles then name
  // the node the host named, with no line in the entry for it.
  PassNode(node);
  if (plan.line_variable) setenv(plan.line_variable->first.c_str(), plan.line_variable->second.c_str(), 1);
  // The door takes its terminal for the sysop's on this word alone, so it
  // comes from --local and from nowhere else (not the host's environment).
  if (plan.local_console) setenv("YAKKA_LOCAL_CONSOLE", "yes", 1);
  else unsetenv("YAKKA_LOCAL_CONSOLE");
  if (handle >= 0 && plan.line_variable) {
    const int flags = fcntl(handle, F_GETFD);
    if (flags >= 0) fcntl(handle, F_SETFD, flags & ~FD_CLOEXEC);
  }
  KeepSystemDirectory();
  if (chdir(dir.c_str()) != 0) return "cannot change to " + dir + ": " + strerror(errno);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(door.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(door.c_str(), argv.data());
  return "cannot run " + door + ": " + strerror(errno);
}

}  // namespace yakka
