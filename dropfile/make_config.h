// A system directory for a sysop whose BBS writes no CONFIG.RA: the
// CONFIG.RA itself from NAME=VALUE settings
//   sysop=NAME  hours=HH:MM-HH:MM  pages=N  yell=SECONDS  display=DIR
//   messages=DIR  editor=COMMAND  notice=TEXT
// the directories it names, and a starter YAKKA.CTL and YAKKA.MSG.
#pragma once

#include <string>
#include <vector>

#include "common/files/files.h"
#include "common/host/bbs_config.h"

namespace yakka {

// The defaults: sysop "Sysop", paging all day, 3 pages a call, a 30-second
// yell, display files and message base in the system directory itself.
BbsConfig DefaultNewConfig(const std::string& system_dir);

// Applies the settings in order; an unknown name or a bad value is a
// std::invalid_argument naming the setting.
void ApplyConfigSettings(BbsConfig& config, const std::vector<std::string>& settings);

// The starter YAKKA.CTL: the log in the system directory whatever the
// door's working directory (yakkadrop runs it in the node's work
// directory), and the caller asked for a reason.
std::string StarterControlFile(const std::string& system_dir);
// The starter YAKKA.MSG: every hour, the sysop is away.
std::string StarterHourMessages();

struct MadeSystem {
  std::vector<std::string> done;     // "made directory X", "wrote X", "kept X ..."
  std::vector<std::string> refused;  // directories that could not be made, and why
};

// Makes the system directory `dir` (taken from the working directory when
// relative) and the display-file and message-base directories (relative
// ones are taken inside it, and written with their full path), then writes
// CONFIG.RA and, when missing, YAKKA.CTL and YAKKA.MSG. When a directory
// cannot be made nothing is written. A CONFIG.RA that is there already is a
// std::runtime_error, before anything is made; bad settings are a
// std::invalid_argument.
MadeSystem MakeSystem(const Files& files, const std::string& dir, const std::vector<std::string>& settings);

}  // namespace yakka
