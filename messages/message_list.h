// Which messages a listing or an export shows, and the listing itself.
#pragma once

#include <string>
#include <vector>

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

// The live messages that pass, oldest first (by number).
std::vector<const BaseMessage*> SelectMessages(const MessageBaseContents& contents, const MessageFilter& filter);

// A heading and one line a message, in UTF-8 for the sysop's terminal.
std::string FormatMessageList(const std::vector<const BaseMessage*>& messages);

}  // namespace yakka
