// What a writer killed in the middle of its writes (power loss, SIGKILL,
// the OOM killer) leaves in the message base, put right under the base's
// lock by the next writer (a store, a mark or a delete) before it makes
// its own change.
//
// A store takes its number in MSGINFO.BBS first and counts its message
// after the header, before the index records: a kill before the header
// leaves at worst a number without a message, a kill after it a header
// whose index records are missing; a header without its MSGIDX.BBS record
// may or may not be counted yet. A base written by an older order
// (counters last) may hold headers the counters never took.
#pragma once

#include "common/files/files.h"
#include "common/msgbase/message_base_reader.h"
#include "common/msgbase/message_records.h"

namespace yakka {

// Headers numbered past the highest number raise it, counting each such
// message once, so the next number is free. Only `info` changes, in
// memory. Returns whether it changed.
bool RepairCounters(const Files& files, const MessageBaseFiles& base, MessageInfo& info);

// The index and to-index records the last headers lack are written from
// those headers: number and board, and the addressee field byte for byte;
// a deleted header gives number -1 and "* Deleted *", a received one
// "* Received *", so a message deleted or read meanwhile is not indexed
// as new mail. Only files that exist are completed.
//
// When a header lacks its MSGIDX.BBS record, `info` is set right first:
// the highest number raised as RepairCounters does and the number of
// messages counted again from the live headers, written to MSGINFO.BBS
// before any index record, so a kill in between leaves the same repair to
// do. `info` is MSGINFO.BBS as read under the lock (or as RepairCounters
// left it). Returns whether it was counted again.
bool CompleteIndexes(const Files& files, const MessageBaseFiles& base, MessageInfo& info);

}  // namespace yakka
