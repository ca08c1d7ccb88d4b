// Reading YAKKA.CTL into the utility's settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"
#include "common/host/control_line.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// The control file's name in the system directory.
std::string ControlFileName(const std::string& system_directory);

// Applies a line of a control file to `settings` (which hold their
// defaults): unknown keys, comments and malformed lines change nothing.
void ApplyControlLine(std::string_view line, UtilitySettings& settings);

// Reads the control file when it exists, line by line, each cut to
// kMaxControlLine bytes; a missing file keeps the defaults.
void LoadControlFile(const Files& files, const std::string& name, UtilitySettings& settings);

}  // namespace yakka::cfg
