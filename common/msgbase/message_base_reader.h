// Reading the messages of the host BBS's message base (the five files of
// message_records.h), and the two changes a reader makes to one message:
// marking it received and deleting it. The changes keep the base as the
// BBS expects it: attribute, index, to-index and counters agree, and no
// record moves (the BBS packs the base itself).
#pragma once

#include <functional>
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

// The live (not deleted) message numbered `number`, or nullptr.
const BaseMessage* FindMessage(const MessageBaseContents& contents, int number);

// Both take the lock the door takes to store a message, and read the base
// again under it. MessageBaseError when there is no live message `number`.
void MarkReceived(const Files& files, const MessageBaseFiles& base, int number,
                  const std::function<void()>& waiting = {});
// Sets the deleted attribute, the index's number to -1, the to-index to
// "* Deleted *", and counts the live messages again for MSGINFO.BBS (all
// of them, each board's, and the lowest number; the highest stays, so a
// number is never given twice).
void DeleteMessage(const Files& files, const MessageBaseFiles& base, int number,
                   const std::function<void()>& waiting = {});

}  // namespace yakka
