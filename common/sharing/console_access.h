// Who may reach a door's console socket, and where the sockets live. Both
// sides check: the door checks the connecting peer, the console checks the
// door it reached, so a stranger can neither watch the sysop's screen nor
// pose as a door to catch what the sysop types.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/environment.h"

namespace yakka {

// The users allowed at either end: this process's own user, root, and the
// members of the sysop group (YAKKA_SYSOP_GROUP, a group name; unset or
// unknown: nobody more). A console also trusts the owner of the run
// directory, the user the doors run as.
struct ConsoleAccess {
  uid_t own_uid = 0;
  std::optional<gid_t> sysop_group;
  std::optional<uid_t> directory_owner;

  static ConsoleAccess ForProcess(const Environment& env);
  bool allows(uid_t uid, gid_t gid) const;
};

// The peer of a connected Unix socket; nullopt when the kernel cannot say.
struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<PeerCredentials> PeerOf(int socket_fd);

// The directory of the console sockets: YAKKA_RUN, else /run/yakka when it
// exists or can be made, else $XDG_RUNTIME_DIR/yakka. Made 0700, or 2770
// with the sysop group, when missing. A directory that is a link, that
// others may write to, or that belongs to someone other than this user or
// root is refused: "" with `error` set.
std::string ConsoleRunDirectory(const Environment& env, std::string& error);
// The run directory as a console finds it: the same choice, never made.
std::string FindConsoleRunDirectory(const Environment& env, std::string& error);

// "node-N.sock" and its lock "node-N.lock" in `dir`.
std::string ConsoleSocketPath(const std::string& dir, int node);
std::string ConsoleLockPath(const std::string& dir, int node);
// The node of a socket file name, or 0 for any other name.
int NodeOfSocketName(const std::string& name);

}  // namespace yakka
