// Writing the utility's settings as YAKKA.CTL.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/files/files.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// The text the utility writes, every line ending in CR LF; `now` gives the
// date and time of the header line.
std::string ControlFileText(const UtilitySettings& settings, const LocalTime& now);
// Writes a new file and renames it into place, so a failed save leaves the
// old file whole. Throws FileError.
void SaveControlFile(const Files& files, const std::string& name,
                     const UtilitySettings& settings, const LocalTime& now);

}  // namespace yakka::cfg
