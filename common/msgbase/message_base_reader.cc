#include "common/msgbase/message_base_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/files/file_error.h"
#include "common/files/host_fields.h"
#include "common/msgbase/message_base_repair.h"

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
  contents.messages.reserve(std::min<size_t>(whole, kMaxBaseNumber));
  bool past_highest = false;
  for (size_t i = 0; i < whole; ++i) {
    if (past_highest) {
      // Another program numbered on past the highest number and wrapped
      // round: what follows repeats numbers already given, or has none.
      const std::string left_out = i + 1 == whole ? "record " + std::to_string(whole) + " is"
                                                  : "records " + std::to_string(i + 1) + " to " +
                                                        std::to_string(whole) + " are";
      contents.problems.push_back("MSGHDR.BBS goes on past message " + std::to_string(kMaxBaseNumber) +
                                  ", the highest number a base can hold: " + left_out + " left out");
      break;
    }
    BaseMessage message;
    message.record = static_cast<int>(i + 1);
    message.header = DecodeHeader(std::string_view(headers).substr(i * kHeaderSize, kHeaderSize));
    past_highest = message.header.number == kMaxBaseNumber;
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

LiveCounts CountLiveMessages(const MessageBaseContents& contents, int except) {
  LiveCounts counts;
  for (const BaseMessage& m : contents.messages) {
    if (m.deleted() || m.record == except) continue;
    ++counts.count;
    if (counts.lowest == 0 || m.header.number < counts.lowest) counts.lowest = m.header.number;
    if (m.header.board >= 1 && m.header.board <= kBoardsCounted) ++counts.boards[m.header.board];
  }
  return counts;
}

namespace {

// The message to change, read again under the lock after the repair: the
// live one numbered `number`, else the last deleted one.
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
  MessageInfo info = DecodeMessageInfo(files.read_at(base.info, 0, kMessageInfoSize));
  CompleteIndexes(files, base, info);
  locked.contents = ReadMessageBase(files, base);
  const BaseMessage* found = FindMessage(locked.contents, number);
  for (auto it = locked.contents.messages.rbegin(); found == nullptr && it != locked.contents.messages.rend(); ++it)
    if (it->header.number == number) found = &*it;
  if (found == nullptr) throw MessageBaseError("there is no " + MessageName(number));
  locked.message = *found;
  return locked;
}

void SetAttribute(const Files& files, const MessageBaseFiles& base, const BaseMessage& message, uint8_t bits) {
  const int64_t at = static_cast<int64_t>(message.record - 1) * kHeaderBytes + 24;
  files.write_at(base.header, at, std::string(1, static_cast<char>(message.header.attribute | bits)));
}

// One record of an index file, standing for the message only when the
// file reaches it.
struct IndexRecord {
  const std::string& name;
  size_t size;
};

std::optional<std::string> ReadRecord(const Files& files, const IndexRecord& file, int record) {
  const int64_t at = static_cast<int64_t>(record - 1) * static_cast<int64_t>(file.size);
  if (files.size(file.name).value_or(0) < at + static_cast<int64_t>(file.size)) return std::nullopt;
  return files.read_at(file.name, at, file.size);
}

// Writes `bytes` as the record unless `done` says it holds what they say
// already (or there is no such record). Returns whether it wrote.
bool FinishRecord(const Files& files, const IndexRecord& file, int record,
                  const std::function<bool(std::string_view)>& done, const std::string& bytes) {
  const std::optional<std::string> now = ReadRecord(files, file, record);
  if (!now || done(*now)) return false;
  files.write_at(file.name, static_cast<int64_t>(record - 1) * static_cast<int64_t>(file.size), bytes);
  return true;
}

bool ToIndexSays(std::string_view record, const char* text) { return TextAt(record, 0, 35) == text; }
bool IndexDeleted(std::string_view record) { return Int16At(record, 0) == -1; }

}  // namespace

MessageChange MarkReceived(const Files& files, const MessageBaseFiles& base, int number,
                           const std::function<void()>& waiting) {
  const Locked locked = LockAndFind(files, base, number, waiting);
  const BaseMessage& message = locked.message;
  if (message.deleted()) throw MessageBaseError(MessageName(number) + " is deleted");
  const IndexRecord to_index{base.to_index, kToIndexSize};
  const auto received = [](std::string_view r) { return ToIndexSays(r, kReceivedToIndex); };
  const bool was_received = message.received();
  if (!was_received) SetAttribute(files, base, message, kReceivedAttribute);
  const bool finished = FinishRecord(files, to_index, message.record, received, EncodeToIndex(kReceivedToIndex));
  if (!was_received) return MessageChange::kDone;
  return finished ? MessageChange::kFinished : MessageChange::kAlready;
}

MessageChange DeleteMessage(const Files& files, const MessageBaseFiles& base, int number,
                            const std::function<void()>& waiting) {
  const Locked locked = LockAndFind(files, base, number, waiting);
  const BaseMessage& message = locked.message;
  const int record = message.record;
  const IndexRecord index{base.index, kIndexSize};
  const IndexRecord to_index{base.to_index, kToIndexSize};
  const auto deleted = [](std::string_view r) { return ToIndexSays(r, kDeletedToIndex); };
  const bool was_deleted = message.deleted();
  if (was_deleted) {
    const std::optional<std::string> i = ReadRecord(files, index, record);
    const std::optional<std::string> t = ReadRecord(files, to_index, record);
    if ((!i || IndexDeleted(*i)) && (!t || deleted(*t))) return MessageChange::kAlready;
  }
  // The header first: once it says deleted, every reader passes over the
  // message even if the rest is not written.
  if (!was_deleted) SetAttribute(files, base, message, kDeletedAttribute);

  MessageInfo info = locked.contents.info;
  const LiveCounts live = CountLiveMessages(locked.contents, record);
  info.set_count(static_cast<int16_t>(live.count));
  info.set_lowest(static_cast<int16_t>(live.lowest));
  for (int b = 1; b <= kBoardsCounted; ++b)
    info.set_board_count(b, static_cast<int16_t>(live.boards[static_cast<size_t>(b)]));
  if (!was_deleted || info.raw != locked.contents.info.raw) files.write_at(base.info, 0, info.raw);

  FinishRecord(files, index, record, IndexDeleted, EncodeIndex(-1, message.header.board));
  FinishRecord(files, to_index, record, deleted, EncodeToIndex(kDeletedToIndex));
  return was_deleted ? MessageChange::kFinished : MessageChange::kDone;
}

}  // namespace yakka
