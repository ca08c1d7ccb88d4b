// One message of the base found by seeking, for `yakkamsg read` and the
// web's message view: MSGIDX.BBS says which records hold its number, and
// only those headers are read, then its text; a large base costs about
// what a small one does.
#pragma once

#include <optional>

#include "common/files/files.h"
#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_base_reader.h"

namespace yakka {

// The live message numbered `number`, as FindMessage finds it in
// ReadMessageBase's reading (the first in record order, none past a
// record numbered kMaxBaseNumber), or nullopt.
//
// Headers MSGIDX.BBS has no record for yet (a store cut off before them,
// a missing file) are read one by one. A header that says another number
// than its index record, or no message found, and the headers are scanned
// instead, so a damaged index never hides a message. The index is
// trusted where it says a record holds another number (or -1, deleted):
// only an index that disagrees with its headers that way can make the
// answer differ from FindMessage's.
std::optional<BaseMessage> LocateMessage(const Files& files, const MessageBaseFiles& base, const BaseExtent& extent,
                                         int number);

}  // namespace yakka
