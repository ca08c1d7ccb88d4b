/*
 * Walks the records of MSGHDR.BBS and hands them to callbacks, judging on the way whether the text
 * of each live message lies inside MSGTXT.BBS. MeasureBase fixes the extent first, and the other
 * readings stay within it even if the file grows. ScanHeaders is the one sequential loop;
 * ForEachByNumber runs it twice, once for problems and order and once for messages, and turns to
 * ReadHeaderAt for single records when sorting is needed. Records are views into a read buffer, so
 * they hold only while that buffer does.
 */
#include "common/msgbase/header_scan.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "common/files/host_fields.h"

namespace yakka {

namespace {

constexpr int64_t kHeaderBytes = static_cast<int64_t>(kHeaderSize);
constexpr int64_t kTextRecordBytes = static_cast<int64_t>(kTextRecordSize);
// Headers a piece: about 94 KB read at a time.
constexpr int64_t kPieceRecords = 512;
// Byte offsets inside one raw header, so a scan can judge a record without decoding all of it.
constexpr size_t kFirstBlockAt = 8;
constexpr size_t kBlockCountAt = 10;
constexpr size_t kAttributeAt = 24;

std::string Plural(int64_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// Blocks count from 0, so the end is first plus count: first 10 with 3 blocks needs 13 records,
// and with 12 present the message names blocks 10 to 12. The negative test comes first, since a
// negative count could otherwise pass the range test.
std::string RawTextDamage(int16_t first_block, int16_t block_count, int64_t text_records) {
  if (first_block < 0 || block_count < 0)
    return "its text position is negative (block " + std::to_string(first_block) + ", " +
           std::to_string(block_count) + " blocks)";
  if (static_cast<int64_t>(first_block) + block_count > text_records)
    return "its text (blocks " + std::to_string(first_block) + " to " +
           std::to_string(first_block + block_count - 1) + ") lies past the end of MSGTXT.BBS (" +
           Plural(text_records, "block") + ")";
  return "";
}

std::string JudgedDamage(std::string_view bytes, int64_t text_records) {
  return RawTextDamage(Int16At(bytes, kFirstBlockAt), Int16At(bytes, kBlockCountAt), text_records);
}

}  // namespace

// Whole records come from integer division, so a partial text record at the end is not counted. A
// missing text file gives 0 records, which makes each live message with blocks damaged; a missing
// header file leaves `headers` false.
BaseExtent MeasureBase(const Files& files, const MessageBaseFiles& base) {
  BaseExtent extent;
  const std::optional<int64_t> header_length = files.size(base.header);
  extent.text_records = files.size(base.text).value_or(0) / kTextRecordBytes;
  if (!header_length) return extent;
  extent.headers = true;
  extent.header_records = *header_length / kHeaderBytes;
  extent.cut_bytes = *header_length % kHeaderBytes;
  return extent;
}

std::string CutShortProblem(const BaseExtent& extent) {
  if (extent.cut_bytes == 0) return "";
  return "MSGHDR.BBS ends with " + Plural(extent.cut_bytes, "byte") + " of a cut-short record, left out";
}

std::string TextDamage(const MessageHeader& header, int64_t text_records) {
  return RawTextDamage(header.first_block, header.block_count, text_records);
}

int16_t HeaderRecord::number() const { return Int16At(bytes, 0); }

bool HeaderRecord::deleted() const { return (ByteAt(bytes, kAttributeAt) & kDeletedAttribute) != 0; }

BaseMessage HeaderRecord::message() const {
  BaseMessage m;
  m.record = record;
  m.header = DecodeHeader(bytes);
  m.damage = damage;
  return m;
}

void ScanHeaders(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                 const HeaderVisit& header, const ProblemVisit& problem) {
  if (!extent.headers) return;
  if (extent.cut_bytes != 0) problem(CutShortProblem(extent));
  const int64_t whole = extent.header_records;
  bool past_highest = false;
  // Reused for every record, and its bytes point into `piece`: a visitor must copy what it keeps
  // beyond the call.
  HeaderRecord record;
  for (int64_t from = 0; from < whole;) {
    // With 1200 records the pieces are 512, 512 and 176.
    const int64_t wanted = std::min(kPieceRecords, whole - from);
    const std::string piece = files.read_at(base.header, from * kHeaderBytes, static_cast<size_t>(wanted) * kHeaderSize);
    // Fewer when another program cut the file meanwhile: what was read.
    const int64_t got = static_cast<int64_t>(piece.size() / kHeaderSize);
    for (int64_t i = 0; i < got; ++i) {
      const int64_t r = from + i;  // 0-based
      // Tested one record late, so a base whose last record has the highest number ends without a
      // problem.
      if (past_highest) {
        // Another program numbered on past the highest number and wrapped
        // round: what follows repeats numbers already given, or has none.
        const std::string left_out = r + 1 == whole ? "record " + std::to_string(whole) + " is"
                                                    : "records " + std::to_string(r + 1) + " to " +
                                                          std::to_string(whole) + " are";
        problem("MSGHDR.BBS goes on past message " + std::to_string(kMaxBaseNumber) +
                ", the highest number a base can hold: " + left_out + " left out");
        return;
      }
      record.record = static_cast<int>(r + 1);
      record.bytes = std::string_view(piece).substr(static_cast<size_t>(i) * kHeaderSize, kHeaderSize);
      // Otherwise a deleted record, which is not judged, would carry the damage of the one before.
      record.damage.clear();
      const int16_t number = record.number();
      past_highest = number == kMaxBaseNumber;
      if (!record.deleted()) {
        if (number <= 0) {
          problem("MSGHDR.BBS record " + std::to_string(record.record) + " has message number " +
                  std::to_string(number) + ", left out");
          continue;
        }
        record.damage = JudgedDamage(record.bytes, extent.text_records);
        if (!record.damage.empty()) problem("message " + std::to_string(number) + ": " + record.damage);
      }
      header(record);
    }
    // The file ends here now. Going on could add 0 to `from` and never end.
    if (got < wanted) return;
    from += got;
  }
}

// The result's bytes point into the caller's `buffer`, so the next call with the same buffer
// overwrites them.
std::optional<HeaderRecord> ReadHeaderAt(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                                         int64_t record, std::string& buffer) {
  if (record < 1 || record > extent.header_records) return std::nullopt;
  buffer = files.read_at(base.header, (record - 1) * kHeaderBytes, kHeaderSize);
  if (buffer.size() < kHeaderSize) return std::nullopt;
  HeaderRecord found;
  found.record = static_cast<int>(record);
  found.bytes = buffer;
  if (!found.deleted()) found.damage = JudgedDamage(found.bytes, extent.text_records);
  return found;
}

void ForEachByNumber(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                     const std::function<bool(const BaseMessage&)>& wanted,
                     const std::function<void(const BaseMessage&)>& message, const ProblemVisit& problem) {
  bool in_order = true;
  int last = INT_MIN;
  ScanHeaders(
      files, base, extent,
      [&](const HeaderRecord& r) {
        if (r.deleted()) return;
        // Equal numbers count as in order, and deleted records do not matter: 3, 5 deleted, 4
        // needs no sort.
        in_order = in_order && r.number() >= last;
        last = r.number();
      },
      problem);
  // The later scan can meet the same problems again, so they are dropped here instead of told
  // twice.
  const ProblemVisit told = [](std::string) {};
  if (in_order) {
    ScanHeaders(
        files, base, extent,
        [&](const HeaderRecord& r) {
          if (r.deleted()) return;
          const BaseMessage m = r.message();
          if (wanted(m)) message(m);
        },
        told);
    return;
  }
  struct Taken {
    int32_t record;
    int16_t number;
  };
  std::vector<Taken> taken;
  ScanHeaders(
      files, base, extent,
      [&](const HeaderRecord& r) {
        if (!r.deleted() && wanted(r.message())) taken.push_back({r.record, r.number()});
      },
      told);
  // std::sort does not keep equal elements in order, so the record number breaks ties.
  std::sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) {
    return a.number != b.number ? a.number < b.number : a.record < b.record;
  });
  std::string buffer;
  for (const Taken& t : taken) {
    // Read again: a delete or a mark meanwhile is what the sysop sees.
    const std::optional<HeaderRecord> r = ReadHeaderAt(files, base, extent, t.record, buffer);
    if (!r || r->deleted() || r->number() != t.number) continue;
    const BaseMessage m = r->message();
    // Asked a second time because the header may have changed since it was taken.
    if (wanted(m)) message(m);
  }
}

}  // namespace yakka
