// Reading the messages of the host BBS's message base (the five files of
// message_records.h), and the two changes a reader makes to one message:
// marking it received and deleting it. The changes keep the base as the
// BBS expects it: attribute, index, to-index and counters agree, and no
// record moves (the BBS packs the base itself).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files/files.h"
#include "common/msgbase/message_records.h"

namespace yakka {

// A base that cannot be read or changed as asked: the text says what and
// where, for the sysop.
class MessageBaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The five file names in a message-base directory (DOS style or not).
struct MessageBaseFiles {
  explicit MessageBaseFiles(std::string directory);
  std::string info, text, header, index, to_index;
};

struct BaseMessage {
  int record = 0;  // 1-based, of MSGHDR.BBS, MSGIDX.BBS and MSGTOIDX.BBS
  MessageHeader header;
  std::string damage;  // empty, or why its text cannot be read

  bool deleted() const { return (header.attribute & kDeletedAttribute) != 0; }
  bool received() const { return (header.attribute & kReceivedAttribute) != 0; }
};

struct MessageBaseContents {
  MessageInfo info;
  std::vector<BaseMessage> messages;  // record order, deleted ones included
  std::vector<std::string> problems;  // damage that does not stop the reading
};

// Reads the headers and counters. A base never written to is empty; a
// missing directory is a FileError. Bytes of any kind never crash it: a cut
// record, a header pointing past the text or a bad number is a problem or
// a message's damage.
MessageBaseContents ReadMessageBase(const Files& files, const MessageBaseFiles& base);

// The message's text as stored, every block's counted bytes in order.
// MessageBaseError when the message is damaged or its text is cut short.
std::string ReadMessageText(const Files& files, const MessageBaseFiles& base, const BaseMessage& message);

// The store's lock for a reading: none for a base that has no messages
// yet (nothing is created), and none, with `warning` set, when this user
// may read the base but not write it (the lock needs a file open for
// writing; such a reader sees what is stored, perhaps without a message a
// door is storing at that moment). Other failures are FileErrors.
std::unique_ptr<FileLock> LockForReading(const Files& files, const MessageBaseFiles& base, std::string* warning);

// The live (not deleted) message numbered `number`, or nullptr.
const BaseMessage* FindMessage(const MessageBaseContents& contents, int number);

// What MSGINFO.BBS counts of the live messages, leaving out record
// `except` (1-based; 0 leaves out none): how many, the lowest number (0
// for none) and how many on each board (index 1 to kBoardsCounted).
struct LiveCounts {
  int count = 0;
  int lowest = 0;
  std::array<int, kBoardsCounted + 1> boards{};
};
LiveCounts CountLiveMessages(const MessageBaseContents& contents, int except = 0);

// What a mark or a delete found and did.
enum class MessageChange {
  kDone,      // the message is marked or deleted now
  kFinished,  // it was already, but the index records or counters a cut-off
              // change (a writer killed) left behind are finished now
  kAlready,   // it was already, with nothing left to finish
};

// Both take the lock the door takes to store a message, put right what a
// writer killed in its writes left (message_base_repair.h), and read the
// base again under it. Their writes go in an order that a kill between
// any two leaves a base the same command, run again, finishes.
// MessageBaseError when there is no message `number`.
//
// Sets the received attribute, then the to-index to "* Received *".
// MessageBaseError for a deleted message too.
MessageChange MarkReceived(const Files& files, const MessageBaseFiles& base, int number,
                           const std::function<void()>& waiting = {});
// Sets the deleted attribute; counts the live messages again for
// MSGINFO.BBS (all of them, each board's, and the lowest number; the
// highest stays, so a number is never given twice); then sets the index's
// number to -1 and the to-index to "* Deleted *". The index records come
// last: while either is not finished, a deleted message is deleted again.
MessageChange DeleteMessage(const Files& files, const MessageBaseFiles& base, int number,
                            const std::function<void()>& waiting = {});

}  // namespace yakka
