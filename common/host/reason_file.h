// Writing YAKKA.RSN: the headline of the page request and the caller's
// reason, in the record the resident viewer reads (common/reason_record.h).
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/files/files.h"
#include "common/reason_record.h"
#include "common/host/caller_info.h"

namespace yakka {

// " On dd-Mon-yyyy at hh:mm, NAME from CITY yelled...", not yet cut.
std::string ReasonHeadline(const LocalTime& now, const CallerInfo& caller);

// Writes the record over the first 162 bytes of `path`, in place, so a
// longer file keeps the rest of its bytes and a reader that has it open
// meanwhile (the resident viewer) is not cut off; a new file is exactly
// the record, made beside and renamed into place, so it is whole or not
// there. A symbolic link at `path` is followed when the sysop made it
// (Files::LinkAt::kTrusted); a link of anybody else is not written
// through: false, with nothing written, for the caller to log.
bool WriteReasonFile(const Files& files, const std::string& path, const LocalTime& now,
                     const CallerInfo& caller, std::string_view reason);

}  // namespace yakka
