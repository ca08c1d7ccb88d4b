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

// The users allowed at either end: this process's own user, root and the
// members of the sysop group. A console also trusts the owner of the run
// directory, the user the doors run as.
struct ConsoleAccess {
  uid_t own_uid = 0;
  std::optional<gid_t> sysop_group;
  std::optional<uid_t> directory_owner;

  bool allows(uid_t uid, gid_t gid) const;
};

// The peer of a connected Unix socket; nullopt when the kernel cannot say.
struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<PeerCredentials> PeerOf(int socket_fd);
// The login name of `uid`, or its number where it has none.
std::string UserName(uid_t uid);

// The directory of the console sockets as the door and every console find
// it: one rule for all, so a console looks where the door listens and
// refuses what the door refuses, with the same words.
//
// YAKKA_RUN when set, else /run/yakka, else $XDG_RUNTIME_DIR/yakka. A
// directory is used when it is a real directory (not a link), this user
// may write in it (a console: look in it, when it is the sysop group's),
// nobody but its group may, and it belongs to this user,
// to root, or to a user root gave it to (its parent is root's and closed
// to others). A directory set-group-ID to a group makes that group the
// sysop group; YAKKA_SYSOP_GROUP, a group name, is the sysop group of a
// directory without it and must name the same group otherwise. Only the
// sysop group may have write access by the group.
struct RunDirectory {
  std::string path;         // "" when none can be used: `error` says why
  std::string error;
  bool refused = false;     // with `error`: there is one, but it may not be used
  std::string passed_over;  // why /run/yakka was passed over for the next choice
  ConsoleAccess access;     // who may be at the other end of its sockets
};
// The door's choice: a missing directory is made (0700, or 2770 in the
// sysop group when this user may give it that group).
RunDirectory OpenRunDirectory(const Environment& env);
// A console's choice: the same, never made; the directory's owner is
// trusted as the doors' user.
RunDirectory FindRunDirectory(const Environment& env);

// "node-N.sock" and its lock "node-N.lock" in `dir`.
std::string ConsoleSocketPath(const std::string& dir, int node);
std::string ConsoleLockPath(const std::string& dir, int node);
// The node of a socket file name, or 0 for any other name.
int NodeOfSocketName(const std::string& name);

}  // namespace yakka
