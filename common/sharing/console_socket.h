// The Unix sockets between doors and consoles. A door claims its node with
// a lock file held for its whole run, so the socket of a door that was
// killed never blocks the next door on that node: whoever holds the lock
// owns the socket name and removes what a dead door left.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/sharing/console_access.h"

namespace yakka {

struct ConsoleListener {
  int listen_fd = -1;
  int lock_fd = -1;
  int node = 0;
  std::string socket_path;
};

// Highest node number a door may claim.
constexpr int kMaxConsoleNode = 65535;

// Listens for consoles in `dir` as `node`, or, for node 0, as the lowest
// node from 1 no running door holds. The socket is 0600, or 0660 in the
// sysop group when this user may give it that group. nullopt with `error`
// when the node is taken or the socket cannot be made.
std::optional<ConsoleListener> ListenForConsoles(const std::string& dir, int node,
                                                 std::optional<gid_t> sysop_group,
                                                 std::string& error);
// Removes the socket and gives the node up.
void CloseListener(ConsoleListener& listener);

// Connects to the door at `path` and checks that the door runs as a user
// `access` allows: the descriptor (non-blocking, close-on-exec), or -1 with
// `error`.
int ConnectToDoor(const std::string& path, const ConsoleAccess& access, std::string& error);

}  // namespace yakka
