// The records of the host BBS's message base, shared by the door that adds
// messages and the reader that lists, marks and deletes them.
// All numbers are 16-bit little-endian; a text field of capacity N is a
// length byte and N characters, blanks after the text.
//
// MSGINFO.BBS  one record of 406 bytes:
//     0  2  lowest message number (the door keeps it as found)
//     2  2  highest message number
//     4  2  number of messages
//     6 400 messages on each of boards 1 to 200, 2 bytes a board (the
//           door keeps them as found; a delete counts them again)
// MSGTXT.BBS   256-byte records: length byte (0-255), 255 text bytes.
// MSGHDR.BBS   187-byte records, one per message:
//     0  2  message number          2  6  zero
//     8  2  first text block (0-based record of MSGTXT.BBS)
//    10  2  number of text blocks  12 12  zero
//    24  1  attribute: 1 deleted, 8 private, 16 received
//    25  1  zero
//    26  1  board number
//    27  6  time "hh:mm" (capacity 5)
//    33  9  date "mm-dd-yy" (capacity 8)
//    42 36  addressee (capacity 35)
//    78 36  sender (capacity 35)
//   114 73  subject (capacity 72)
// MSGIDX.BBS   3-byte records: message number, board number (1 byte);
//              number -1 for a deleted message.
// MSGTOIDX.BBS 36-byte records: addressee (capacity 35); "* Deleted *"
//              and "* Received *" stand in for the name of a deleted or
//              received message, so a mail check passes over them.
//
// The header, index and to-index records of one message share a record
// number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/files/host_fields.h"

namespace yakka {

constexpr size_t kMessageInfoSize = 406;
constexpr size_t kTextRecordSize = 256;
constexpr size_t kTextBlockSize = 255;
constexpr size_t kHeaderSize = 187;
constexpr size_t kIndexSize = 3;
constexpr size_t kToIndexSize = 36;

// Message numbers, counts and record numbers are 16-bit: a base whose
// numbers or records would pass this takes no more messages, and no base
// numbers a message past it.
constexpr int kMaxBaseNumber = 32767;

constexpr uint8_t kDeletedAttribute = 1;
constexpr uint8_t kPrivateAttribute = 8;
constexpr uint8_t kReceivedAttribute = 16;
constexpr int kBoardsCounted = 200;
inline constexpr const char* kDeletedToIndex = "* Deleted *";
inline constexpr const char* kReceivedToIndex = "* Received *";

// A text field of `capacity` characters at `at`: the length byte, the text
// cut to the capacity, blanks up to the end of the field.
void PutText(std::string& bytes, size_t at, size_t capacity, std::string_view text);

// MSGINFO.BBS. The fields the door does not use travel unchanged in `raw`.
struct MessageInfo {
  std::string raw = std::string(kMessageInfoSize, '\0');

  int16_t lowest() const { return static_cast<int16_t>(Uint16At(raw, 0)); }
  int16_t highest() const { return static_cast<int16_t>(Uint16At(raw, 2)); }
  int16_t count() const { return static_cast<int16_t>(Uint16At(raw, 4)); }
  void set_highest(int16_t n) { PutUint16At(raw, 2, static_cast<uint16_t>(n)); }
  void set_count(int16_t n) { PutUint16At(raw, 4, static_cast<uint16_t>(n)); }
  void set_lowest(int16_t n) { PutUint16At(raw, 0, static_cast<uint16_t>(n)); }
  // Board 1 to kBoardsCounted.
  int16_t board_count(int board) const {
    return static_cast<int16_t>(Uint16At(raw, 6 + 2 * static_cast<size_t>(board - 1)));
  }
  void set_board_count(int board, int16_t n) {
    PutUint16At(raw, 6 + 2 * static_cast<size_t>(board - 1), static_cast<uint16_t>(n));
  }
};

// Any bytes: a short or empty file reads as zeros past its end, extra
// bytes are ignored.
MessageInfo DecodeMessageInfo(std::string_view bytes);

struct MessageHeader {
  int16_t number = 0;
  int16_t first_block = 0;
  int16_t block_count = 0;
  uint8_t board = 1;
  std::string time;  // "hh:mm"
  std::string date;  // "mm-dd-yy"
  std::string to;
  std::string from;
  std::string subject;
  uint8_t attribute = kPrivateAttribute;  // as read; the door always writes 8
};

std::string EncodeHeader(const MessageHeader& header);
// Any bytes: a short record reads as if the rest were zero.
MessageHeader DecodeHeader(std::string_view record);
// One MSGTXT.BBS record from at most 255 bytes of text.
std::string EncodeTextRecord(std::string_view text);
std::string EncodeIndex(int16_t number, uint8_t board);
std::string EncodeToIndex(std::string_view to);

// "hh:mm" and "mm-dd-yy" as the header holds them.
std::string HeaderTime(const LocalTime& t);
std::string HeaderDate(const LocalTime& t);

}  // namespace yakka
