// Reads a message base the door wrote, from the five files' record layout
// alone (nothing of the door's own code), and says what is wrong with it:
// for tests that damage or interrupt a store and check what is left.
#pragma once

#include <string>
#include <vector>

namespace yakka::test {

struct BaseMessage {
  int number = 0;
  int board = 0;
  int attribute = 0;  // 1 deleted, 16 received
  std::string to;
  std::string from;
  std::string subject;
  std::string text;  // the text blocks joined, each as long as its length byte says
};

struct MessageBase {
  int highest = 0;  // MSGINFO.BBS
  int count = 0;
  std::vector<BaseMessage> messages;  // in header order, deleted ones too
  // Each fault found: a header pointing past the text, an index or
  // to-index record that does not match its header (number -1 and
  // "* Deleted *" for a deleted one, "* Received *" for a received one), a
  // number given twice or not above the one before, a number past the
  // highest, a count that is not the number of messages not deleted.
  std::vector<std::string> faults;
};

// `directory` ends with "/". Missing files read as empty.
MessageBase ReadMessageBase(const std::string& directory);

}  // namespace yakka::test
