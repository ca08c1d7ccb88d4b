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
  std::string to;
  std::string from;
  std::string subject;
  std::string text;  // the text blocks joined, each as long as its length byte says
};

struct MessageBase {
  int highest = 0;  // MSGINFO.BBS
  int count = 0;
  std::vector<BaseMessage> messages;  // in header order
  // Each fault found: a header pointing past the text, an index or
  // to-index record that does not match its header, a number given twice
  // or not above the one before, a number past the highest.
  std::vector<std::string> faults;
};

// `directory` ends with "/". Missing files read as empty.
MessageBase ReadMessageBase(const std::string& directory);

}  // namespace yakka::test
