#include "door/message/message_base.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/files/file_error.h"
#include "door/door_error.h"
#include "common/history/event_log.h"
#include "door/message/message_base_lock.h"
#include "common/msgbase/message_base_reader.h"
#include "common/msgbase/message_base_repair.h"
#include "common/msgbase/message_records.h"

namespace yakka {

namespace {

// The base's directory with its separator. CONFIG.RA without one (an empty
// field) or naming the root would put the base in the current directory or
// in /, where nobody looks for it and where the door may create files: the
// store is refused as a missing path.
std::string BaseDirectory(const Files& files, std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
  if (directory.empty() ||
      std::filesystem::path(files.resolve(directory + "MSGINFO.BBS")).parent_path().lexically_normal() == "/") {
    throw FileError(error_number::kPathNotFound,
                    "message base: no message-base directory in CONFIG.RA (\"" + directory + "\")");
  }
  return directory;
}

// Creates a missing base file empty, so that the record writes below (and
// the repair's) find it. Only called under the base's lock.
void CreateWhenMissing(const Files& files, const std::string& name) {
  if (!files.size(name)) files.write_all(name, "");
}

// The record writes of one store, each able to be taken back: what the
// file held where the write goes, and its length before.
class UndoableWrites {
 public:
  explicit UndoableWrites(const Files& files) : files_(files) {}

  void write_at(const std::string& name, int64_t length, int64_t offset, std::string_view bytes) {
    done_.push_back({name, length, offset, files_.read_at(name, offset, bytes.size())});
    files_.write_at(name, offset, bytes);
  }

  // Puts every file back as it was, latest first. A failing step does not
  // stop the others: the error that ended the store is the one reported.
  void undo() noexcept {
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      try {
        files_.truncate(it->name, it->length);
        if (!it->old_bytes.empty()) files_.write_at(it->name, it->offset, it->old_bytes);
      } catch (const std::exception&) {
      }
    }
  }

 private:
  struct Done {
    std::string name;
    int64_t length;
    int64_t offset;
    std::string old_bytes;
  };
  const Files& files_;
  std::vector<Done> done_;
};

void RefuseOverflow(const std::string& what) {
  throw DoorError(error_number::kOverflow, "message base: " + what + " past 16 bits");
}

void RefuseFullCounters(const MessageInfo& info) {
  if (info.highest() < 0 || info.highest() >= kMaxBaseNumber) RefuseOverflow("highest message number");
  if (info.count() < 0 || info.count() >= kMaxBaseNumber) RefuseOverflow("number of messages");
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

StoredMessage AddToMessageBase(const Files& files, const Clock& clock, const MessageToStore& message,
                               const std::function<void()>& waiting) {
  if (message.board < 0 || message.board > 255) {
    throw DoorError(error_number::kArgumentOutOfRange,
                    "message board " + std::to_string(message.board) + " does not fit a byte");
  }
  // One byte past the limit tells a cut message from one that just fits.
  MessageText text =
      BuildMessageText(files.read_at(message.message_file, 0, kMaxMessageBytes + 1), message.closing_line);
  std::string records = EncodeTextRecords(text.bytes);

  const MessageBaseFiles base(BaseDirectory(files, message.message_directory));

  StoredMessage stored;
  stored.cut = text.cut;
  stored.blocks = static_cast<int>(records.size() / kTextRecordSize);
  MessageBaseLock lock(files, base.info, waiting);
  MessageInfo info = DecodeMessageInfo(files.read_at(base.info, 0, kMessageInfoSize));
  RepairCounters(files, base, info);
  RefuseFullCounters(info);
  for (const std::string* name : {&base.text, &base.header, &base.index, &base.to_index}) {
    CreateWhenMissing(files, *name);
  }
  if (CompleteIndexes(files, base, info)) RefuseFullCounters(info);
  stored.number = info.highest() + 1;

  // A partial record at the end of either file is overwritten.
  const int64_t info_length = files.size(base.info).value_or(0);
  const int64_t text_length = files.size(base.text).value_or(0);
  const int64_t header_length = files.size(base.header).value_or(0);
  const int64_t index_length = files.size(base.index).value_or(0);
  const int64_t to_index_length = files.size(base.to_index).value_or(0);
  int64_t first = text_length / static_cast<int64_t>(kTextRecordSize);
  if (first + stored.blocks > kMaxBaseNumber) RefuseOverflow("text records");
  stored.first_block = static_cast<int>(first);
  int64_t record = header_length / static_cast<int64_t>(kHeaderSize) + 1;
  stored.header_record = static_cast<int>(std::min<int64_t>(record, INT32_MAX));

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

  // The number first: a door killed at any later write leaves a number
  // taken and never a number given twice, not even by the BBS's own
  // writer. The header comes after its text, so it never points past the
  // text. The message is counted after its header, before its index
  // records: killed before the header, the count is right; killed after
  // it, the header lacks its MSGIDX.BBS record, and the next writer counts
  // the messages again as it completes the indexes. A write that fails
  // takes back all the writes before it: the base is as it was and the
  // number is free.
  UndoableWrites writes(files);
  try {
    info.set_highest(header.number);
    writes.write_at(base.info, info_length, 0, info.raw);
    writes.write_at(base.text, text_length, first * static_cast<int64_t>(kTextRecordSize), records);
    writes.write_at(base.header, header_length, (record - 1) * static_cast<int64_t>(kHeaderSize),
                    EncodeHeader(header));
    info.set_count(static_cast<int16_t>(info.count() + 1));
    writes.write_at(base.info, std::max(info_length, static_cast<int64_t>(kMessageInfoSize)), 4,
                    std::string_view(info.raw).substr(4, 2));
    writes.write_at(base.index, index_length, (record - 1) * static_cast<int64_t>(kIndexSize),
                    EncodeIndex(header.number, header.board));
    writes.write_at(base.to_index, to_index_length, (record - 1) * static_cast<int64_t>(kToIndexSize),
                    EncodeToIndex(message.to));
  } catch (...) {
    writes.undo();
    throw;
  }
  return stored;
}

void FinishStoredMessage(const Files& files, const Clock& clock, const std::string& log_file,
                         const MessageToStore& message) {
  WriteLogLine(files, log_file, clock, message.from + " has left a message for " + message.to);
  WriteLogLine(files, log_file, clock, "Subject of message: " + message.subject);
  files.remove(message.message_file);
}

StoredMessage StoreMessage(const Files& files, const Clock& clock, const std::string& log_file,
                           const MessageToStore& message, const std::function<void()>& waiting) {
  StoredMessage stored = AddToMessageBase(files, clock, message, waiting);
  FinishStoredMessage(files, clock, log_file, message);
  return stored;
}

}  // namespace yakka
