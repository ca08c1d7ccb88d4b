// The message to the sysop goes into the host BBS's message base (the five
// MSG*.BBS files of common/msgbase/message_records.h), where the sysop reads it with
// the BBS's own reader. The door only ever adds one message: it never
// deletes or packs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/files/files.h"
#include "common/msgbase/message_records.h"

namespace yakka {

inline constexpr const char* kSavingMessageText = "One moment please, Saving message...";

// A message past kMaxMessageBlocks is cut (the base's own 16-bit limit,
// kMaxBaseNumber, is in message_records.h).
constexpr int kMaxMessageBlocks = 128;
constexpr size_t kMaxMessageBytes = 128 * 255;

struct MessageToStore {
  std::string message_file = "MSGTMP";  // the editor's text, lines ending CR LF
  std::string message_directory;        // BbsConfig's, DOS style, ends with "\"
  std::string from;                     // the caller's full name
  std::string to;                       // the sysop's full name
  std::string subject;
  int board = 1;                        // DoorSettings' message board
  std::string closing_line;             // "--- YAKKA " + version
};

struct StoredMessage {
  int number = 0;         // the new highest message number
  int header_record = 0;  // 1-based, also of MSGIDX.BBS and MSGTOIDX.BBS
  int first_block = 0;    // 0-based record of MSGTXT.BBS
  int blocks = 0;
  bool cut = false;       // the text was cut to kMaxMessageBytes
};

// The text as stored: the message file, an empty line and the closing line.
// Too long a message loses its last lines (whole lines where it can) so the
// whole fits kMaxMessageBytes with the closing line kept.
struct MessageText {
  std::string bytes;
  bool cut = false;
};
MessageText BuildMessageText(std::string_view file_text, std::string_view closing_line);

// The MSGTXT.BBS records for `text`: 255-byte blocks, the last one holding
// what remains.
std::string EncodeTextRecords(std::string_view text);

// Stores the message: its number in MSGINFO.BBS first, then text blocks,
// header, the count in MSGINFO.BBS, index and to-index records, all under
// the base's lock, after putting right what a writer cut off by a kill
// left (common/msgbase/message_base_repair.h).
// The caller has already told both sides kSavingMessageText (it owns the
// caller's output). Failures are FileErrors and DoorErrors for the run-time
// error handler; a base or board that does not fit its 16-bit or byte field
// is refused before anything is written, and a write that fails takes back
// the ones before it. The lock is waited for as long as the log's (error 70
// past it), calling `waiting` meanwhile. The message file stays.
StoredMessage AddToMessageBase(const Files& files, const Clock& clock, const MessageToStore& message,
                               const std::function<void()>& waiting = {});

// After the store: logs the two lines and deletes the message file.
void FinishStoredMessage(const Files& files, const Clock& clock, const std::string& log_file,
                         const MessageToStore& message);

// Both of the above.
StoredMessage StoreMessage(const Files& files, const Clock& clock, const std::string& log_file,
                           const MessageToStore& message, const std::function<void()>& waiting = {});

}  // namespace yakka
