/*
 * The default wait serves nothing and just sleeps in one poll().
 */
#include "common/console/terminal_hand_over.h"

#include <poll.h>

namespace yakka {

void TerminalHandOver::serve_while_handed_over(int wake_fd, int timeout_ms) {
  pollfd p{wake_fd, POLLIN, 0};
  // With -1 the count is 0: a pure timed sleep, which signals cut short.
  poll(&p, wake_fd >= 0 ? 1 : 0, timeout_ms);
}

}  // namespace yakka
