// A CONFIG.RA for a sysop whose BBS writes none, from NAME=VALUE settings:
//   sysop=NAME  hours=HH:MM-HH:MM  pages=N  yell=SECONDS  display=DIR
//   messages=DIR  editor=COMMAND  notice=TEXT
#pragma once

#include <string>
#include <vector>

#include "door/host/bbs_config.h"

namespace yakka {

// The defaults: sysop "Sysop", paging all day, 3 pages a call, a 30-second
// yell, display files and message base in the system directory itself.
BbsConfig DefaultNewConfig(const std::string& system_dir);

// Applies the settings in order; an unknown name or a bad value is a
// std::invalid_argument naming the setting.
void ApplyConfigSettings(BbsConfig& config, const std::vector<std::string>& settings);

}  // namespace yakka
