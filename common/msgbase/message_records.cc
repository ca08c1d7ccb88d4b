/*
 * Converts between message structs and fixed-size byte records. Each encoder starts from a string
 * of the full record size and fills its fields in place, so bytes it does not touch keep the
 * initial zero or blank. DecodeHeader reads at the offsets EncodeHeader writes, so a field moved
 * in one must move in the other.
 */
#include "common/msgbase/message_records.h"

#include <algorithm>

namespace yakka {

namespace {

// Two digits whatever the clock says, so the fields keep their width.
void AppendTwoDigits(std::string& out, int value) {
  // Keeps the last two digits, so 1991 gives 91; a negative value loses its sign, so -5 gives 05.
  int v = value % 100;
  if (v < 0) v = -v;
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

// Overwrites capacity + 1 bytes from at, so the string must already reach that far. With capacity
// 5, the text ab becomes the byte 2, a, b and three blanks.
void PutText(std::string& bytes, size_t at, size_t capacity, std::string_view text) {
  size_t n = std::min(text.size(), capacity);
  bytes[at] = static_cast<char>(n);
  for (size_t i = 0; i < capacity; ++i) bytes[at + 1 + i] = i < n ? text[i] : ' ';
}

MessageInfo DecodeMessageInfo(std::string_view bytes) {
  MessageInfo info;
  size_t n = std::min(bytes.size(), kMessageInfoSize);
  // Replacing n bytes with n bytes keeps raw at kMessageInfoSize.
  info.raw.replace(0, n, bytes.substr(0, n));
  return info;
}

std::string EncodeHeader(const MessageHeader& h) {
  std::string r(kHeaderSize, '\0');
  PutUint16At(r, 0, static_cast<uint16_t>(h.number));
  PutUint16At(r, 8, static_cast<uint16_t>(h.first_block));
  PutUint16At(r, 10, static_cast<uint16_t>(h.block_count));
  // h.attribute is not used, so a decoded header that is encoded again loses its deleted and
  // received bits.
  r[24] = static_cast<char>(kPrivateAttribute);
  r[26] = static_cast<char>(h.board);
  PutText(r, 27, 5, h.time);
  PutText(r, 33, 8, h.date);
  PutText(r, 42, 35, h.to);
  PutText(r, 78, 35, h.from);
  PutText(r, 114, 72, h.subject);
  return r;
}

MessageHeader DecodeHeader(std::string_view r) {
  MessageHeader h;
  h.number = Int16At(r, 0);
  h.first_block = Int16At(r, 8);
  h.block_count = Int16At(r, 10);
  h.attribute = ByteAt(r, 24);
  h.board = ByteAt(r, 26);
  h.time = TextAt(r, 27, 5);
  h.date = TextAt(r, 33, 8);
  h.to = TextAt(r, 42, 35);
  h.from = TextAt(r, 78, 35);
  h.subject = TextAt(r, 114, 72);
  return h;
}

std::string EncodeTextRecord(std::string_view text) {
  std::string r(kTextRecordSize, ' ');
  PutText(r, 0, kTextBlockSize, text);
  return r;
}

std::string EncodeIndex(int16_t number, uint8_t board) {
  std::string r(kIndexSize, '\0');
  PutUint16At(r, 0, static_cast<uint16_t>(number));
  r[2] = static_cast<char>(board);
  return r;
}

std::string EncodeToIndex(std::string_view to) {
  std::string r(kToIndexSize, ' ');
  PutText(r, 0, 35, to);
  return r;
}

std::string HeaderTime(const LocalTime& t) {
  std::string s;
  AppendTwoDigits(s, t.hour);
  s += ':';
  AppendTwoDigits(s, t.minute);
  return s;
}

std::string HeaderDate(const LocalTime& t) {
  std::string s;
  AppendTwoDigits(s, t.month);
  s += '-';
  AppendTwoDigits(s, t.day);
  s += '-';
  AppendTwoDigits(s, t.year);
  return s;
}

}  // namespace yakka
