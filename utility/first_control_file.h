// The settings of a system that has no YAKKA.CTL yet: what the utility
// saves the first time.
#pragma once

#include <string>

#include "utility/utility_settings.h"

namespace yakka::cfg {

// The defaults (no reason for chat asked), with the log file named with
// the system directory's full path: a door started in a node's work
// directory (yakkadrop) would otherwise write a log of its own there.
// `system_directory` is empty or ends in a separator; empty or relative,
// it is taken from the working directory.
UtilitySettings FirstControlFileSettings(const std::string& system_directory);

}  // namespace yakka::cfg
