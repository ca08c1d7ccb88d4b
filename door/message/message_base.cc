#include "door/message/message_base.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "common/file_error.h"
#include "door/door_error.h"
#include "door/output/event_log.h"
#include "door/message/message_base_lock.h"
#include "door/message/message_records.h"

namespace yakka {

namespace {

std::string BaseDirectory(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

// The length of a base file, creating it empty when missing so that the
// record writes below find it. Only called under the base's lock.
int64_t LengthCreating(const Files& files, const std::string& name) {
  std::string path = files.resolve(name);
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) return static_cast<int64_t>(size);
  if (ec != std::errc::no_such_file_or_directory) {
    ThrowFileError(ec.value(), "size", path,
                   ec.value() == ENOENT && files.resolver().directory_missing(name));
  }
  files.write_all(name, "");
  return 0;
}

void RefuseOverflow(const std::string& what) {
  throw DoorError(error_number::kOverflow, "message base: " + what + " past 16 bits");
}

}  // namespace

MessageText BuildMessageText(std::string_view file_text, std::string_view closing_line) {
  std::string tail = "\r\n";
  tail += closing_line;
  tail += "\r\n";
  MessageText out;
  size_t room = tail.size() < kMaxMessageBytes ? kMaxMessageBytes - tail.size() : 0;
  std::string_view body = file_text;
  if (body.size() > room) {
    out.cut = true;
    // Keep whole lines; a single line longer than the room is cut inside.
    size_t end = body.substr(0, room).rfind('\n');
    body = body.substr(0, end == std::string_view::npos ? room : end + 1);
  }
  out.bytes.reserve(body.size() + tail.size());
  out.bytes.append(body);
  out.bytes.append(tail);
  if (out.bytes.size() > kMaxMessageBytes) {
    out.bytes.resize(kMaxMessageBytes);
    out.cut = true;
  }
  return out;
}

std::string EncodeTextRecords(std::string_view text) {
  std::string records;
  records.reserve((text.size() / kTextBlockSize + 1) * kTextRecordSize);
  // The fill spaces of the last block are not stored: its length byte counts
  // only what remains of the text.
  for (size_t at = 0; at < text.size(); at += kTextBlockSize) {
    records += EncodeTextRecord(text.substr(at, kTextBlockSize));
  }
  return records;
}

StoredMessage StoreMessage(const Files& files, const Clock& clock, const std::string& log_file,
                           const MessageToStore& message) {
  if (message.board < 0 || message.board > 255) {
    throw DoorError(error_number::kArgumentOutOfRange,
                    "message board " + std::to_string(message.board) + " does not fit a byte");
  }
  // One byte past the limit tells a cut message from one that just fits.
  MessageText text =
      BuildMessageText(files.read_at(message.message_file, 0, kMaxMessageBytes + 1), message.closing_line);
  std::string records = EncodeTextRecords(text.bytes);

  const std::string dir = BaseDirectory(message.message_directory);
  const std::string info_file = dir + "MSGINFO.BBS";
  const std::string text_file = dir + "MSGTXT.BBS";
  const std::string header_file = dir + "MSGHDR.BBS";
  const std::string index_file = dir + "MSGIDX.BBS";
  const std::string to_index_file = dir + "MSGTOIDX.BBS";

  StoredMessage stored;
  stored.cut = text.cut;
  stored.blocks = static_cast<int>(records.size() / kTextRecordSize);
  {
    MessageBaseLock lock(files, info_file);
    MessageInfo info = DecodeMessageInfo(files.read_at(info_file, 0, kMessageInfoSize));
    if (info.highest() < 0 || info.highest() >= kMaxBaseNumber) RefuseOverflow("highest message number");
    if (info.count() < 0 || info.count() >= kMaxBaseNumber) RefuseOverflow("number of messages");
    stored.number = info.highest() + 1;

    // A partial record at the end of either file is overwritten.
    int64_t first = LengthCreating(files, text_file) / static_cast<int64_t>(kTextRecordSize);
    if (first + stored.blocks > kMaxBaseNumber) RefuseOverflow("text records");
    stored.first_block = static_cast<int>(first);
    int64_t record = LengthCreating(files, header_file) / static_cast<int64_t>(kHeaderSize) + 1;
    stored.header_record = static_cast<int>(std::min<int64_t>(record, INT32_MAX));
    LengthCreating(files, index_file);
    LengthCreating(files, to_index_file);

    MessageHeader header;
    header.number = static_cast<int16_t>(stored.number);
    header.first_block = static_cast<int16_t>(stored.first_block);
    header.block_count = static_cast<int16_t>(stored.blocks);
    header.board = static_cast<uint8_t>(message.board);
    LocalTime now = clock.now();
    header.time = HeaderTime(now);
    header.date = HeaderDate(now);
    header.to = message.to;
    header.from = message.from;
    header.subject = message.subject;

    // Text first and the counters last: a write that fails part way leaves
    // at worst unused blocks or a header without its index, never a header
    // pointing past the text, and the next store overwrites partial records.
    files.write_at(text_file, first * static_cast<int64_t>(kTextRecordSize), records);
    files.write_at(header_file, (record - 1) * static_cast<int64_t>(kHeaderSize), EncodeHeader(header));
    files.write_at(index_file, (record - 1) * static_cast<int64_t>(kIndexSize),
                   EncodeIndex(header.number, header.board));
    files.write_at(to_index_file, (record - 1) * static_cast<int64_t>(kToIndexSize),
                   EncodeToIndex(message.to));
    info.set_highest(header.number);
    info.set_count(static_cast<int16_t>(info.count() + 1));
    files.write_at(info_file, 0, info.raw);
  }

  WriteLogLine(files, log_file, clock, message.from + " has left a message for " + message.to);
  WriteLogLine(files, log_file, clock, "Subject of message: " + message.subject);
  files.remove(message.message_file);
  return stored;
}

}  // namespace yakka
