// Which messages a listing or an export shows, and the listing itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_base_reader.h"

namespace yakka {

struct MessageFilter {
  int board = 0;   // 0: every board
  std::string to;  // empty: to anyone; compared trimmed and in upper case
  bool only_new = false;
  // Empty: any; else a text (UTF-8) in the sender, the recipient or the
  // subject, letters A-Z in any case.
  std::string search;
};

// A filter made ready to be asked of one message after another.
class MessageSelector {
 public:
  explicit MessageSelector(const MessageFilter& filter);
  // A deleted message never passes.
  bool passes(const BaseMessage& message) const;

 private:
  MessageFilter filter_;  // `to` trimmed and `search` in upper case
};

// The live messages that pass, oldest first (by number).
std::vector<const BaseMessage*> SelectMessages(const MessageBaseContents& contents, const MessageFilter& filter);

// The listing of the live messages of `base` that pass `filter`, oldest
// first: a heading and one line a message, in UTF-8 for the sysop's
// terminal, handed to `write` a line at a time as the base is read, so its
// memory stays flat whatever the base's size. The base's problems go to
// `problem`, all of them before the heading.
void StreamMessageList(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                       const MessageFilter& filter, const std::function<void(std::string_view)>& write,
                       const ProblemVisit& problem);

}  // namespace yakka
