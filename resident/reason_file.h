// YAKKA.RSN as the door writes it, read into the two lines of the pop-up.
#pragma once

#include <string>

#include "common/files/path_resolver.h"
#include "common/reason_record.h"

namespace yakka {

// Reads YAKKA.RSN of `system_directory` (which ends in a separator, or is
// empty for the current directory); it is only read, never created. A
// missing file, or one that cannot be opened at all, gives the "no reason"
// line.
ReasonLines ReadReasonFile(const PathResolver& resolver, const std::string& system_directory);

// The system directory made absolute against the current directory, so the
// resident copy finds the same file after it has left that directory.
std::string AbsoluteSystemDirectory(const PathResolver& resolver, const std::string& system_directory);

}  // namespace yakka
