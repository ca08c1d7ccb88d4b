// The drop file EXITINFO.BBS: the caller's record, read at start-up and
// after an external command, written back at the normal finish and before
// an external command. Only record 1 (the first 476 bytes) is used.
#pragma once

#include <string>
#include <string_view>

#include "common/files/files.h"
#include "common/host/caller_info.h"

namespace yakka {

inline constexpr const char* kExitInfoName = "EXITINFO.BBS";
inline constexpr size_t kExitInfoRecordSize = 476;

// The caller as start-up takes it: page count = stored count + 1, the
// wants-chat byte 255. Any bytes: a short record reads as if the rest were
// zero. A stored page count of 32767 leaves no room for this run: error 6.
CallerInfo DecodeExitInfo(std::string_view record);

// Record 1 with the four fields the door keeps put in: minutes used (387),
// minutes left (435), page count (449) and the wants-chat byte (475); every
// other byte as `record` holds it. Always kExitInfoRecordSize bytes.
std::string PatchExitInfo(std::string_view record, const CallerInfo& caller);

// The page count as the record stores it (the runs so far of this call).
int16_t StoredPageCount(std::string_view record);

// A fresh record 1 for a caller that another BBS handed over: the fields
// the door reads as `caller` holds them (the page count as stored, before a
// run counts one more; an empty phone as empty), every other byte zero.
std::string EncodeExitInfo(const CallerInfo& caller);

// The end of the last field the door reads (the download limit).
inline constexpr size_t kExitInfoFieldsEnd = 453;

// At start-up: EXITINFO.BBS of the current directory. A file that ends
// before kExitInfoFieldsEnd is error 62, here and in RereadExitInfo.
CallerInfo ReadExitInfo(const Files& files);

// After an external command: every field as at start-up, so the command's
// changes reach the door, but the page count is the stored one (the count
// written back before the command already holds this run) and the
// wants-chat byte stays as `current` has it.
CallerInfo RereadExitInfo(const Files& files, const CallerInfo& current);

// Reads record 1 as the file holds it now, puts in the four fields and
// writes the whole record back in one write.
void WriteBackExitInfo(const Files& files, const CallerInfo& caller);

}  // namespace yakka
