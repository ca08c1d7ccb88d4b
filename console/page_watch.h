// What `--wait` makes of one door's status frames: a page to attach to is
// a yell that starts (or is on when the door is first seen: it may have
// started since the last look) and is still on after every status that
// came, never one that is over again or has been attached to already.
#pragma once

#include <optional>

#include "common/sharing/console_protocol.h"

namespace yakka {

class PageWatch {
 public:
  // Takes the statuses of one read, in order; the page they start, if any.
  template <typename Statuses>
  std::optional<console_protocol::NodeStatus> take(const Statuses& statuses) {
    start_batch();
    for (const console_protocol::NodeStatus& status : statuses) take_one(status);
    return end_batch();
  }
  void start_batch();
  void take_one(const console_protocol::NodeStatus& status);
  std::optional<console_protocol::NodeStatus> end_batch();

 private:
  bool yelling_ = false;
  bool started_ = false;
  std::optional<console_protocol::NodeStatus> last_;
};

}  // namespace yakka
