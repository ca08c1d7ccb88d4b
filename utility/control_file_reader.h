// Reading YAKKA.CTL into the utility's settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"
#include "utility/utility_settings.h"

namespace yakka::cfg {

// The control file's name in the system directory.
std::string ControlFileName(const std::string& system_directory);

// Applies the lines of a control file to `settings` (which hold their
// defaults): unknown keys, comments and malformed lines change nothing.
void ApplyControlLine(std::string_view line, UtilitySettings& settings);
void ApplyControlLines(const std::vector<std::string>& lines, UtilitySettings& settings);

// What is kept of a line: far more than any setting holds.
inline constexpr size_t kMaxControlLine = 4096;

// Reads the control file when it exists, line by line, each cut to
// kMaxControlLine bytes; a missing file keeps the defaults.
void LoadControlFile(const Files& files, const std::string& name, UtilitySettings& settings);

}  // namespace yakka::cfg
