#include "common/msgbase/message_base_repair.h"

#include <algorithm>
#include <optional>

#include "common/files/host_fields.h"

namespace yakka {

namespace {

constexpr size_t kNumberAt = 0;
constexpr size_t kAttributeAt = 24;
constexpr size_t kBoardAt = 26;
constexpr size_t kAddresseeAt = 42;
// How far back the counters are checked: a kill leaves one header behind,
// an older writer at most a few.
constexpr int64_t kCheckedHeaders = 64;

int64_t Records(const Files& files, const std::string& name, size_t record_size) {
  return files.size(name).value_or(0) / static_cast<int64_t>(record_size);
}

// The headers from record `from` (0-based) to `to`, in one read.
std::string ReadHeaders(const Files& files, const std::string& name, int64_t from, int64_t to) {
  return files.read_at(name, from * static_cast<int64_t>(kHeaderSize),
                       static_cast<size_t>(to - from) * kHeaderSize);
}

// The index records of one header as its attribute says.
std::string IndexOf(std::string_view header) {
  const uint8_t attribute = ByteAt(header, kAttributeAt);
  if ((attribute & kDeletedAttribute) != 0) return EncodeIndex(-1, ByteAt(header, kBoardAt));
  std::string index(header.substr(kNumberAt, 2));
  index += header[kBoardAt];
  return index;
}

std::string ToIndexOf(std::string_view header) {
  const uint8_t attribute = ByteAt(header, kAttributeAt);
  if ((attribute & kDeletedAttribute) != 0) return EncodeToIndex(kDeletedToIndex);
  if ((attribute & kReceivedAttribute) != 0) return EncodeToIndex(kReceivedToIndex);
  return std::string(header.substr(kAddresseeAt, kToIndexSize));
}

// The number of messages counted again, and the highest number raised, for
// headers a cut-off store may have left uncounted or counted; written
// unless the file holds them already (`info` may hold what is not written
// yet).
void Recount(const Files& files, const MessageBaseFiles& base, MessageInfo& info) {
  RepairCounters(files, base, info);
  const int live = CountLiveMessages(ReadMessageBase(files, base)).count;
  info.set_count(static_cast<int16_t>(std::min(live, kMaxBaseNumber)));
  const std::string_view counters = std::string_view(info.raw).substr(2, 4);
  if (files.read_at(base.info, 2, counters.size()) != counters) files.write_at(base.info, 2, counters);
}

}  // namespace

bool CompleteIndexes(const Files& files, const MessageBaseFiles& base, MessageInfo& info) {
  const int64_t headers = Records(files, base.header, kHeaderSize);
  const std::optional<int64_t> index_bytes = files.size(base.index);
  const std::optional<int64_t> to_index_bytes = files.size(base.to_index);
  const int64_t indexed = index_bytes ? *index_bytes / static_cast<int64_t>(kIndexSize) : headers;
  const int64_t to_indexed = to_index_bytes ? *to_index_bytes / static_cast<int64_t>(kToIndexSize) : headers;
  const int64_t from = std::min(indexed, to_indexed);
  // A base past the 16-bit limit takes no more messages anyway; it is not
  // read whole for a repair.
  if (from >= headers || headers - from > kMaxBaseNumber) return false;
  const bool recounted = indexed < headers;
  if (recounted) Recount(files, base, info);

  const std::string records = ReadHeaders(files, base.header, from, headers);
  std::string index;
  std::string to_index;
  // What was read: another program may have cut the file meanwhile.
  const int64_t end = from + static_cast<int64_t>(records.size() / kHeaderSize);
  for (int64_t r = from; r < end; ++r) {
    const std::string_view header =
        std::string_view(records).substr(static_cast<size_t>(r - from) * kHeaderSize, kHeaderSize);
    if (r >= indexed) index += IndexOf(header);
    if (r >= to_indexed) to_index += ToIndexOf(header);
  }
  if (!index.empty()) files.write_at(base.index, indexed * static_cast<int64_t>(kIndexSize), index);
  if (!to_index.empty()) {
    files.write_at(base.to_index, to_indexed * static_cast<int64_t>(kToIndexSize), to_index);
  }
  return recounted;
}

bool RepairCounters(const Files& files, const MessageBaseFiles& base, MessageInfo& info) {
  const int64_t headers = Records(files, base.header, kHeaderSize);
  if (headers == 0) return false;
  const int64_t from = std::max<int64_t>(0, headers - kCheckedHeaders);
  const std::string tail = ReadHeaders(files, base.header, from, headers);
  const int64_t read = static_cast<int64_t>(tail.size() / kHeaderSize);
  int16_t highest = info.highest();
  int uncounted = 0;
  for (int64_t r = read - 1; r >= 0; --r) {
    const int16_t number = Int16At(tail, static_cast<size_t>(r) * kHeaderSize + kNumberAt);
    if (number <= info.highest()) break;
    highest = std::max(highest, number);
    ++uncounted;
  }
  if (uncounted == 0) return false;
  info.set_highest(highest);
  info.set_count(static_cast<int16_t>(std::min<int>(info.count() + uncounted, kMaxBaseNumber)));
  return true;
}

}  // namespace yakka
