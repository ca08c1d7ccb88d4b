// The message-base reader on five files of any bytes, then a mark and a
// delete of the first live message. Reading never crashes, a text never
// holds more than its blocks, and after the delete the counters agree
// with the live messages and a second delete finds nothing to finish.
// The readings that do not hold the whole base agree with the one that
// does: the messages in number order are its live ones stable-sorted, with
// its problems; a message found through the index is live and has its
// number, none is found only where the whole reading finds none, and
// where the index agrees with the headers it is the same message.
//   input: 2 bytes each (LE) for the lengths of MSGINFO, MSGHDR, MSGIDX
//          and MSGTOIDX, their bytes in that order, then MSGTXT.
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/files/file_error.h"
#include "common/files/host_fields.h"
#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_base_reader.h"
#include "common/msgbase/message_lookup.h"
#include "fuzz/fuzz_target.h"

namespace {

// MSGIDX.BBS says of every header it has a record for what the header
// says: its number, or -1 for a deleted one not numbered 32767.
bool IndexAgrees(const yakka::Files& files, const yakka::MessageBaseFiles& base) {
  const std::string headers = files.read_all(base.header);
  const std::string index = files.size(base.index) ? files.read_all(base.index) : "";
  const size_t records = std::min(headers.size() / yakka::kHeaderSize, index.size() / yakka::kIndexSize);
  for (size_t r = 0; r < records; ++r) {
    const std::string_view h = std::string_view(headers).substr(r * yakka::kHeaderSize, yakka::kHeaderSize);
    const int16_t number = yakka::Int16At(h, 0);
    const int16_t claimed = yakka::Int16At(index, r * yakka::kIndexSize);
    const bool deleted = (yakka::ByteAt(h, 24) & yakka::kDeletedAttribute) != 0;
    if (claimed != number && !(claimed == -1 && deleted && number != yakka::kMaxBaseNumber)) return false;
  }
  return true;
}

void CheckReadingsInPieces(const yakka::Files& files, const yakka::MessageBaseFiles& base,
                           const yakka::MessageBaseContents& contents) {
  const yakka::BaseExtent extent = yakka::MeasureBase(files, base);
  std::vector<const yakka::BaseMessage*> live;
  for (const yakka::BaseMessage& m : contents.messages)
    if (!m.deleted()) live.push_back(&m);
  std::stable_sort(live.begin(), live.end(), [](const yakka::BaseMessage* a, const yakka::BaseMessage* b) {
    return a->header.number < b->header.number;
  });
  // Every other one wanted, so the filter is asked of each.
  std::vector<const yakka::BaseMessage*> wanted;
  for (const yakka::BaseMessage* m : live)
    if (m->record % 2 == 1) wanted.push_back(m);
  size_t at = 0;
  std::vector<std::string> problems;
  yakka::ForEachByNumber(
      files, base, extent, [](const yakka::BaseMessage& m) { return m.record % 2 == 1; },
      [&](const yakka::BaseMessage& m) {
        FUZZ_CHECK(at < wanted.size());
        FUZZ_CHECK(m.record == wanted[at]->record && m.damage == wanted[at]->damage);
        FUZZ_CHECK(yakka::EncodeHeader(m.header) == yakka::EncodeHeader(wanted[at]->header));
        ++at;
      },
      [&](std::string p) {
        FUZZ_CHECK(at == 0);
        problems.push_back(std::move(p));
      });
  FUZZ_CHECK(at == wanted.size());
  FUZZ_CHECK(problems == contents.problems);

  const bool agrees = IndexAgrees(files, base);
  std::vector<int> numbers = {1, 2, yakka::kMaxBaseNumber};
  for (const yakka::BaseMessage& m : contents.messages) numbers.push_back(m.header.number);
  for (const int number : numbers) {
    if (number < 1) continue;
    const yakka::BaseMessage* found = yakka::FindMessage(contents, number);
    const std::optional<yakka::BaseMessage> located = yakka::LocateMessage(files, base, extent, number);
    if (!located) {
      FUZZ_CHECK(found == nullptr);
      continue;
    }
    FUZZ_CHECK(located->header.number == number && !located->deleted());
    FUZZ_CHECK(located->record >= 1 && located->record <= extent.header_records);
    if (agrees) {
      FUZZ_CHECK(found != nullptr && found->record == located->record && found->damage == located->damage);
    }
  }
}

}  // namespace

YAKKA_FUZZ_TARGET(message_reader) {
  if (data.size() < 8) return;
  size_t lengths[4];
  for (size_t i = 0; i < 4; ++i)
    lengths[i] = static_cast<size_t>(static_cast<uint8_t>(data[2 * i])) |
                 (static_cast<size_t>(static_cast<uint8_t>(data[2 * i + 1])) << 8);
  data.remove_prefix(8);
  const char* names[] = {"MSGINFO.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"};
  const std::string dir = yakka::fuzz::ScratchDir() + "/reader/";
  ::mkdir(dir.c_str(), 0755);
  for (size_t i = 0; i < 4; ++i) {
    const std::string_view part = data.substr(0, std::min(lengths[i], data.size()));
    yakka::fuzz::WriteScratch(std::string("reader/") + names[i], part);
    data.remove_prefix(part.size());
  }
  yakka::fuzz::WriteScratch("reader/MSGTXT.BBS", data);

  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const yakka::MessageBaseFiles base(dir);
  const yakka::MessageBaseContents contents = yakka::ReadMessageBase(files, base);
  int first_live = 0;
  for (const yakka::BaseMessage& m : contents.messages) {
    if (m.deleted()) continue;
    FUZZ_CHECK(m.header.number > 0);
    if (first_live == 0) first_live = m.header.number;
    try {
      const std::string text = yakka::ReadMessageText(files, base, m);
      FUZZ_CHECK(text.size() <= static_cast<size_t>(m.header.block_count) * yakka::kTextBlockSize);
    } catch (const yakka::MessageBaseError&) {
      FUZZ_CHECK(!m.damage.empty());
    }
  }
  CheckReadingsInPieces(files, base, contents);
  if (first_live == 0) return;
  int headers_of_it = 0;
  for (const yakka::BaseMessage& m : contents.messages) headers_of_it += m.header.number == first_live ? 1 : 0;
  try {
    yakka::MarkReceived(files, base, first_live);
    FUZZ_CHECK(yakka::DeleteMessage(files, base, first_live) == yakka::MessageChange::kDone);
    // Done whole: a second delete finds nothing left to finish.
    if (headers_of_it == 1) {
      FUZZ_CHECK(yakka::DeleteMessage(files, base, first_live) == yakka::MessageChange::kAlready);
    }
  } catch (const yakka::MessageBaseError&) {
    FUZZ_CHECK(false);  // the message was there a moment ago
  } catch (const yakka::FileError&) {
    return;
  }
  const yakka::MessageBaseContents after = yakka::ReadMessageBase(files, base);
  int live = 0;
  for (const yakka::BaseMessage& m : after.messages) live += m.deleted() ? 0 : 1;
  FUZZ_CHECK(after.info.count() == live);
}
