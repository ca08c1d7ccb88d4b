#include "common/msgbase/message_lookup.h"

#include <algorithm>
#include <string>

#include "common/files/host_fields.h"

namespace yakka {

namespace {

constexpr int64_t kIndexBytes = static_cast<int64_t>(kIndexSize);
// Index records a piece: 96 KB, a whole base of 16-bit record numbers.
constexpr int64_t kPieceRecords = 32768;
// Headers past the index's end read one by one: a store cut off leaves
// one; more than this (no index at all) is read as a scan.
constexpr int64_t kUnindexedHeaders = 16;

enum class Seen { kGoOn, kFound, kScan };

// A header the index named with `claimed` (or that has no index record).
Seen Look(const HeaderRecord& r, std::optional<int16_t> claimed, int number, std::optional<BaseMessage>& found) {
  if (claimed && r.number() != *claimed) return Seen::kScan;
  if (!r.deleted() && r.number() == number) {
    found = r.message();
    return Seen::kFound;
  }
  // Nothing after it is kept: whether an earlier one was missed is the
  // scan's to say.
  if (r.number() == kMaxBaseNumber) return Seen::kScan;
  return Seen::kGoOn;
}

std::optional<BaseMessage> ByScan(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                                  int number) {
  std::optional<BaseMessage> found;
  ScanHeaders(
      files, base, extent,
      [&](const HeaderRecord& r) {
        if (!found && !r.deleted() && r.number() == number) found = r.message();
      },
      [](std::string) {});
  return found;
}

}  // namespace

std::optional<BaseMessage> LocateMessage(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                                         int number) {
  if (!extent.headers || number < 1 || number > kMaxBaseNumber) return std::nullopt;
  const int64_t headers = extent.header_records;
  int64_t indexed = std::min(headers, files.size(base.index).value_or(0) / kIndexBytes);
  std::optional<BaseMessage> found;
  std::string buffer;
  for (int64_t from = 0; from < indexed;) {
    const int64_t wanted = std::min(kPieceRecords, indexed - from);
    const std::string piece = files.read_at(base.index, from * kIndexBytes, static_cast<size_t>(wanted) * kIndexSize);
    const int64_t got = static_cast<int64_t>(piece.size() / kIndexSize);
    for (int64_t i = 0; i < got; ++i) {
      const int16_t claimed = Int16At(piece, static_cast<size_t>(i) * kIndexSize);
      if (claimed != number && claimed != kMaxBaseNumber) continue;
      const std::optional<HeaderRecord> r = ReadHeaderAt(files, base, extent, from + i + 1, buffer);
      const Seen seen = r ? Look(*r, claimed, number, found) : Seen::kScan;
      if (seen == Seen::kFound) return found;
      if (seen == Seen::kScan) return ByScan(files, base, extent, number);
    }
    // Cut meanwhile: the rest counts as not indexed.
    if (got < wanted) indexed = from + got;
    from += got;
  }
  if (headers - indexed > kUnindexedHeaders) return ByScan(files, base, extent, number);
  for (int64_t record = indexed + 1; record <= headers; ++record) {
    const std::optional<HeaderRecord> r = ReadHeaderAt(files, base, extent, record, buffer);
    if (!r) break;
    const Seen seen = Look(*r, std::nullopt, number, found);
    if (seen == Seen::kFound) return found;
    if (seen == Seen::kScan) break;
  }
  return ByScan(files, base, extent, number);
}

}  // namespace yakka
