#include "common/msgbase/message_base_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/files/file_error.h"

namespace yakka {

namespace {

std::string WithSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

constexpr int64_t kHeaderBytes = static_cast<int64_t>(kHeaderSize);
constexpr int64_t kTextRecordBytes = static_cast<int64_t>(kTextRecordSize);

std::string Plural(int64_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// Why the text of `header` cannot be read from a MSGTXT.BBS of
// `text_records` records; empty when it can.
std::string TextDamage(const MessageHeader& header, int64_t text_records) {
  if (header.first_block < 0 || header.block_count < 0)
    return "its text position is negative (block " + std::to_string(header.first_block) + ", " +
           std::to_string(header.block_count) + " blocks)";
  if (static_cast<int64_t>(header.first_block) + header.block_count > text_records)
    return "its text (blocks " + std::to_string(header.first_block) + " to " +
           std::to_string(header.first_block + header.block_count - 1) + ") lies past the end of MSGTXT.BBS (" +
           Plural(text_records, "block") + ")";
  return "";
}

std::string MessageName(int number) { return "message " + std::to_string(number); }

}  // namespace

MessageBaseFiles::MessageBaseFiles(std::string directory) {
  const std::string dir = WithSeparator(std::move(directory));
  info = dir + "MSGINFO.BBS";
  text = dir + "MSGTXT.BBS";
  header = dir + "MSGHDR.BBS";
  index = dir + "MSGIDX.BBS";
  to_index = dir + "MSGTOIDX.BBS";
}

MessageBaseContents ReadMessageBase(const Files& files, const MessageBaseFiles& base) {
  MessageBaseContents contents;
  if (files.size(base.info)) contents.info = DecodeMessageInfo(files.read_at(base.info, 0, kMessageInfoSize));
  const std::optional<int64_t> header_length = files.size(base.header);
  if (!header_length) return contents;
  const std::string headers = files.read_all(base.header);
  const int64_t text_records = files.size(base.text).value_or(0) / kTextRecordBytes;

  const size_t whole = headers.size() / kHeaderSize;
  if (headers.size() % kHeaderSize != 0)
    contents.problems.push_back("MSGHDR.BBS ends with " + Plural(static_cast<int64_t>(headers.size() % kHeaderSize), "byte") +
                                " of a cut-short record, left out");
  contents.messages.reserve(std::min<size_t>(whole, kHighestMessageNumber));
  bool past_highest = false;
  for (size_t i = 0; i < whole; ++i) {
    if (past_highest) {
      // Another program numbered on past the highest number and wrapped
      // round: what follows repeats numbers already given, or has none.
      const std::string left_out = i + 1 == whole ? "record " + std::to_string(whole) + " is"
                                                  : "records " + std::to_string(i + 1) + " to " +
                                                        std::to_string(whole) + " are";
      contents.problems.push_back("MSGHDR.BBS goes on past message " + std::to_string(kHighestMessageNumber) +
                                  ", the highest number a base can hold: " + left_out + " left out");
      break;
    }
    BaseMessage message;
    message.record = static_cast<int>(i + 1);
    message.header = DecodeHeader(std::string_view(headers).substr(i * kHeaderSize, kHeaderSize));
    past_highest = message.header.number == kHighestMessageNumber;
    if (!message.deleted()) {
      if (message.header.number <= 0) {
        contents.problems.push_back("MSGHDR.BBS record " + std::to_string(message.record) +
                                    " has message number " + std::to_string(message.header.number) +
                                    ", left out");
        continue;
      }
      message.damage = TextDamage(message.header, text_records);
      if (!message.damage.empty())
        contents.problems.push_back(MessageName(message.header.number) + ": " + message.damage);
    }
    contents.messages.push_back(std::move(message));
  }
  return contents;
}

std::string ReadMessageText(const Files& files, const MessageBaseFiles& base, const BaseMessage& message) {
  if (!message.damage.empty())
    throw MessageBaseError(MessageName(message.header.number) + " cannot be read: " + message.damage);
  const size_t blocks = static_cast<size_t>(std::max<int16_t>(message.header.block_count, 0));
  const std::string records = files.read_at(base.text, static_cast<int64_t>(message.header.first_block) * kTextRecordBytes,
                                            blocks * kTextRecordSize);
  if (records.size() < blocks * kTextRecordSize)
    throw MessageBaseError(MessageName(message.header.number) + " cannot be read: MSGTXT.BBS ends inside its text");
  std::string text;
  text.reserve(blocks * kTextBlockSize);
  for (size_t b = 0; b < blocks; ++b) {
    const std::string_view record = std::string_view(records).substr(b * kTextRecordSize, kTextRecordSize);
    const size_t length = std::min<size_t>(static_cast<uint8_t>(record[0]), kTextBlockSize);
    text.append(record.substr(1, length));
  }
  return text;
}

std::unique_ptr<FileLock> LockForReading(const Files& files, const MessageBaseFiles& base, std::string* warning) {
  if (!files.size(base.header)) return nullptr;
  try {
    return files.lock(base.info, files.lock_wait_ms());
  } catch (const FileError& e) {
    if (e.number() != error_number::kPathFileAccess) throw;
    *warning = std::string("read without the base's lock: ") + e.what();
    return nullptr;
  }
}

const BaseMessage* FindMessage(const MessageBaseContents& contents, int number) {
  for (const BaseMessage& m : contents.messages)
    if (!m.deleted() && m.header.number == number) return &m;
  return nullptr;
}

namespace {

// The message to change, read again under the lock.
struct Locked {
  std::unique_ptr<FileLock> lock;
  MessageBaseContents contents;
  BaseMessage message;
};

Locked LockAndFind(const Files& files, const MessageBaseFiles& base, int number,
                   const std::function<void()>& waiting) {
  if (!files.size(base.header)) throw MessageBaseError("the message base holds no messages");
  Locked locked;
  locked.lock = files.lock(base.info, files.lock_wait_ms(), waiting);
  locked.contents = ReadMessageBase(files, base);
  const BaseMessage* found = FindMessage(locked.contents, number);
  if (found == nullptr) throw MessageBaseError("there is no " + MessageName(number) + " (or it is deleted)");
  locked.message = *found;
  return locked;
}

void SetAttribute(const Files& files, const MessageBaseFiles& base, const BaseMessage& message, uint8_t bits) {
  const int64_t at = static_cast<int64_t>(message.record - 1) * kHeaderBytes + 24;
  files.write_at(base.header, at, std::string(1, static_cast<char>(message.header.attribute | bits)));
}

// The to-index record stands for the message only when the file reaches it.
bool HasRecord(const Files& files, const std::string& name, int record, size_t record_size) {
  return files.size(name).value_or(0) >= static_cast<int64_t>(record) * static_cast<int64_t>(record_size);
}

}  // namespace

void MarkReceived(const Files& files, const MessageBaseFiles& base, int number, const std::function<void()>& waiting) {
  Locked locked = LockAndFind(files, base, number, waiting);
  if (locked.message.received()) return;
  SetAttribute(files, base, locked.message, kReceivedAttribute);
  const int record = locked.message.record;
  if (HasRecord(files, base.to_index, record, kToIndexSize))
    files.write_at(base.to_index, static_cast<int64_t>(record - 1) * static_cast<int64_t>(kToIndexSize),
                   EncodeToIndex(kReceivedToIndex));
}

void DeleteMessage(const Files& files, const MessageBaseFiles& base, int number, const std::function<void()>& waiting) {
  Locked locked = LockAndFind(files, base, number, waiting);
  const int record = locked.message.record;
  // The header first: once it says deleted, every reader passes over the
  // message even if the rest is not written.
  SetAttribute(files, base, locked.message, kDeletedAttribute);
  if (HasRecord(files, base.index, record, kIndexSize))
    files.write_at(base.index, static_cast<int64_t>(record - 1) * static_cast<int64_t>(kIndexSize),
                   EncodeIndex(-1, locked.message.header.board));
  if (HasRecord(files, base.to_index, record, kToIndexSize))
    files.write_at(base.to_index, static_cast<int64_t>(record - 1) * static_cast<int64_t>(kToIndexSize),
                   EncodeToIndex(kDeletedToIndex));

  MessageInfo info = locked.contents.info;
  int count = 0;
  int lowest = 0;
  int boards[kBoardsCounted + 1] = {};
  for (const BaseMessage& m : locked.contents.messages) {
    if (m.deleted() || m.record == record) continue;
    ++count;
    if (lowest == 0 || m.header.number < lowest) lowest = m.header.number;
    if (m.header.board >= 1 && m.header.board <= kBoardsCounted) ++boards[m.header.board];
  }
  info.set_count(static_cast<int16_t>(count));
  info.set_lowest(static_cast<int16_t>(lowest));
  for (int b = 1; b <= kBoardsCounted; ++b) info.set_board_count(b, static_cast<int16_t>(boards[b]));
  files.write_at(base.info, 0, info.raw);
}

}  // namespace yakka
