// Reading MSGHDR.BBS a piece at a time, so that no reading of the base
// holds more than a few hundred headers however large the base is; the
// rules of what a reading keeps are here once, for ReadMessageBase, the
// streamed listing and the lookup of one message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/files/files.h"
#include "common/msgbase/message_base_reader.h"

namespace yakka {

// How much of the base a reading covers, taken once as it starts (under
// the store's lock when it has one). A store writes only past these whole
// records (a cut-short record at the end is overwritten) and a mark or a
// delete changes one attribute byte inside them, so a reading that goes on
// after the lock is released still sees each record it covers whole.
struct BaseExtent {
  bool headers = false;        // MSGHDR.BBS exists
  int64_t header_records = 0;  // whole records
  int64_t cut_bytes = 0;       // bytes of a cut-short record after them
  int64_t text_records = 0;    // whole MSGTXT.BBS records
};

// A missing directory is a FileError.
BaseExtent MeasureBase(const Files& files, const MessageBaseFiles& base);

// The problem a cut-short last header is; empty when there is none.
std::string CutShortProblem(const BaseExtent& extent);

// Why the text of `header` cannot be read from `text_records` records;
// empty when it can.
std::string TextDamage(const MessageHeader& header, int64_t text_records);

// One record of MSGHDR.BBS as a reading meets it, in place in the piece
// read.
struct HeaderRecord {
  int record = 0;          // 1-based
  std::string_view bytes;  // kHeaderSize bytes
  std::string damage;      // of a live one: why its text cannot be read
  int16_t number() const;
  bool deleted() const;
  BaseMessage message() const;
};

using HeaderVisit = std::function<void(const HeaderRecord&)>;
using ProblemVisit = std::function<void(std::string)>;

// Calls `header` for every record a reading keeps, in record order, and
// `problem` for every problem in the order ReadMessageBase lists them (the
// cut-short end first). Kept: the records up to the first one numbered
// kMaxBaseNumber (another program that numbered on wrapped round after
// it), deleted ones included, live ones only when numbered above 0.
void ScanHeaders(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                 const HeaderVisit& header, const ProblemVisit& problem);

// Header `record` (1-based, within `extent`) if the file still holds it
// whole, its bytes in `buffer`.
std::optional<HeaderRecord> ReadHeaderAt(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                                         int64_t record, std::string& buffer);

// The live messages kept that `wanted` takes, handed to `message` oldest
// first (by number, record order among equal numbers) as they are read:
// the problems all come first, from a first reading that looks at a few
// bytes a record and finds whether the records are in number order, as
// every writer leaves them. When they are not, the second reading keeps
// eight bytes a message taken and reads each header again in order.
void ForEachByNumber(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                     const std::function<bool(const BaseMessage&)>& wanted,
                     const std::function<void(const BaseMessage&)>& message, const ProblemVisit& problem);

}  // namespace yakka
