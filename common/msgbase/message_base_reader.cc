/*
 * Loads a message base into memory, joins a message's text from its blocks, and makes two changes
 * to a stored message, received and deleted. Reading goes through MeasureBase and ScanHeaders,
 * which decide what is kept. Both changes start in LockAndFind, which takes the lock, completes
 * the indexes and reads the base afresh, and they hold that lock until they return. The header's
 * attribute byte is written first and the index files last, and FinishRecord skips what is already
 * right, so a repeated command writes only what is left.
 */
#include "common/msgbase/message_base_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/files/file_error.h"
#include "common/files/host_fields.h"
#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_base_repair.h"

namespace yakka {

namespace {

std::string WithSeparator(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  return directory;
}

constexpr int64_t kHeaderBytes = static_cast<int64_t>(kHeaderSize);
constexpr int64_t kTextRecordBytes = static_cast<int64_t>(kTextRecordSize);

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
  const BaseExtent extent = MeasureBase(files, base);
  // Capped so that an oversized header file does not reserve memory for more records than there
  // are numbers.
  contents.messages.reserve(static_cast<size_t>(std::min<int64_t>(extent.header_records, kMaxBaseNumber)));
  ScanHeaders(
      files, base, extent, [&](const HeaderRecord& r) { contents.messages.push_back(r.message()); },
      [&](std::string problem) { contents.problems.push_back(std::move(problem)); });
  return contents;
}

std::string ReadMessageText(const Files& files, const MessageBaseFiles& base, const BaseMessage& message) {
  if (!message.damage.empty())
    throw MessageBaseError(MessageName(message.header.number) + " cannot be read: " + message.damage);
  // A scan does not judge deleted messages, so a negative count can arrive here; cast to size_t it
  // would be huge.
  const size_t blocks = static_cast<size_t>(std::max<int16_t>(message.header.block_count, 0));
  const std::string records = files.read_at(base.text, static_cast<int64_t>(message.header.first_block) * kTextRecordBytes,
                                            blocks * kTextRecordSize);
  // The damage was judged against an earlier size of the file, which may have shrunk since.
  if (records.size() < blocks * kTextRecordSize)
    throw MessageBaseError(MessageName(message.header.number) + " cannot be read: MSGTXT.BBS ends inside its text");
  std::string text;
  text.reserve(blocks * kTextBlockSize);
  for (size_t b = 0; b < blocks; ++b) {
    const std::string_view record = std::string_view(records).substr(b * kTextRecordSize, kTextRecordSize);
    // The first byte counts the text bytes of the block. Without the unsigned cast 200 could read
    // as -56 and turn into a huge size; the minimum keeps the copy inside the record.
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
    // Only a refused access lets the reading go on unlocked; the other errors are passed on as
    // they came.
    if (e.number() != error_number::kPathFileAccess) throw;
    *warning = std::string("read without the base's lock: ") + e.what();
    return nullptr;
  }
}

// The first match in record order wins. The pointer goes into `contents`, so it is valid only
// while that vector is left alone.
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
    // 0 can mean none yet because ScanHeaders leaves out live messages numbered 0 or below.
    if (counts.lowest == 0 || m.header.number < counts.lowest) counts.lowest = m.header.number;
    if (m.header.board >= 1 && m.header.board <= kBoardsCounted) ++counts.boards[m.header.board];
  }
  return counts;
}

namespace {

// The message to change, read again under the lock after the repair: the
// live one numbered `number`, else the last deleted one.
struct Locked {
  // Held as long as this object lives, so a caller keeps its Locked until the last write.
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
  // The repair goes before the reading, so that the contents returned include what it writes.
  CompleteIndexes(files, base, info);
  locked.contents = ReadMessageBase(files, base);
  const BaseMessage* found = FindMessage(locked.contents, number);
  // Searched only when no live message matches. Finding a deleted one lets a delete that was cut
  // off be run again.
  for (auto it = locked.contents.messages.rbegin(); found == nullptr && it != locked.contents.messages.rend(); ++it)
    if (it->header.number == number) found = &*it;
  if (found == nullptr) throw MessageBaseError("there is no " + MessageName(number));
  locked.message = *found;
  return locked;
}

// Overwrites one byte of the file and leaves the rest of the record. The old bits come from the
// header read under the lock, so they are kept: 8 stays set when the received bit is added.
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
  // A record that is not wholly in the file counts as absent, so a short index file is not
  // extended here.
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
  // The attribute goes first: if the run ends before the to-index is written, the next run sees
  // the message as received and FinishRecord completes it.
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
    // An absent index record counts as done, since there is nothing to write there.
    if ((!i || IndexDeleted(*i)) && (!t || deleted(*t))) return MessageChange::kAlready;
  }
  // The header first: once it says deleted, every reader passes over the
  // message even if the rest is not written.
  if (!was_deleted) SetAttribute(files, base, message, kDeletedAttribute);

  MessageInfo info = locked.contents.info;
  // The contents were read before the attribute changed and may still show the message as live, so
  // its record is left out by hand. Deleting 3 from 3, 4, 6 and 7 gives count 3 and lowest 4.
  const LiveCounts live = CountLiveMessages(locked.contents, record);
  info.set_count(static_cast<int16_t>(live.count));
  info.set_lowest(static_cast<int16_t>(live.lowest));
  for (int b = 1; b <= kBoardsCounted; ++b)
    info.set_board_count(b, static_cast<int16_t>(live.boards[static_cast<size_t>(b)]));
  // A repeated delete writes the counters only when they differ from the fresh count.
  if (!was_deleted || info.raw != locked.contents.info.raw) files.write_at(base.info, 0, info.raw);

  FinishRecord(files, index, record, IndexDeleted, EncodeIndex(-1, message.header.board));
  FinishRecord(files, to_index, record, deleted, EncodeToIndex(kDeletedToIndex));
  return was_deleted ? MessageChange::kFinished : MessageChange::kDone;
}

}  // namespace yakka
