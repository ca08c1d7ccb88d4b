// Run RA-Config: the host BBS's own configuration program, with the
// terminal handed over to it.
#pragma once

#include <string>

#include "common/files/files.h"
#include "utility/screen_services.h"

namespace yakka::cfg {

// The command line that starts RACONFIG: from the system directory, else
// from the current directory when it is there, else from the search path.
std::string RaConfigCommand(const Files& files, const std::string& system_directory);

// Clears the screen and runs RACONFIG; the caller draws its screen again.
void RunRaConfig(ScreenServices& ui, const Files& files, const std::string& system_directory);

}  // namespace yakka::cfg
