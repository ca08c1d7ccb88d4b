// The control file YAKKA.CTL: one key and its value a line, read once at
// start-up into DoorSettings over their defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"
#include "common/host/bbs_config.h"
#include "common/host/control_line.h"
#include "common/host/door_settings.h"

namespace yakka {

// Every setting at its default, before the control file is read; the page
// times are the host BBS's.
DoorSettings DefaultDoorSettings(std::string_view system_directory, const BbsConfig& bbs);

// Carries out one line of the control file. `today` is 1 = Sunday .. 7 =
// Saturday, for the weekday keys.
void ApplyControlLine(DoorSettings& settings, std::string_view line, int today);

// Reads the control file at `path` line by line to its end, each line cut
// to kMaxControlLine bytes.
void ReadControlFile(const Files& files, std::string_view path, int today, DoorSettings& settings);

}  // namespace yakka
