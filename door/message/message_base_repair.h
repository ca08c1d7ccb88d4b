// What a door killed in the middle of a store (power loss, SIGKILL, the OOM
// killer) leaves in the message base, put right by the next store before it
// adds its own message. The store advances the counters first, so a kill
// leaves at worst a number without a message; but a kill after the header
// leaves a message whose index records are missing, and a base written by
// an older order (counters last) may hold headers the counters never took.
#pragma once

#include <cstdint>
#include <string>

#include "common/files/files.h"
#include "common/msgbase/message_records.h"

namespace yakka {

struct MessageBaseFiles {
  std::string info;
  std::string text;
  std::string header;
  std::string index;
  std::string to_index;
};

// Under the base's lock, before the message is numbered: headers numbered
// past the highest number raise it, counting each such message once, so
// the next number is free. Only `info` changes, in memory: the store
// writes it. Returns whether it changed.
bool RepairCounters(const Files& files, const MessageBaseFiles& base, MessageInfo& info);

// Under the base's lock, with every file there: the index and to-index
// records the last headers lack are written from those headers (their
// number, board and addressee fields), so every message keeps its own
// number in the indexes.
void CompleteIndexes(const Files& files, const MessageBaseFiles& base);

}  // namespace yakka
