/*
 * yelling_ is kept from batch to batch while start_batch clears the rest, so a yell that goes on
 * is a page only once.
 */
#include "console/page_watch.h"

namespace yakka {

void PageWatch::start_batch() {
  started_ = false;
  last_.reset();
}

void PageWatch::take_one(const console_protocol::NodeStatus& status) {
  if (status.yelling && !yelling_) started_ = true;
  yelling_ = status.yelling;
  last_ = status;
}

std::optional<console_protocol::NodeStatus> PageWatch::end_batch() {
  if (started_ && last_ && last_->yelling) return last_;
  return std::nullopt;
}

}  // namespace yakka
