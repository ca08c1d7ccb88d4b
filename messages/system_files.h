// Where yakkamsg finds the message base and the event log: the system
// directory $RA, CONFIG.RA's message-base directory, YAKKA.CTL's LOGFILE
// and page hours, found the way the door finds them.
#pragma once

#include <string>
#include <vector>

#include "common/environment.h"
#include "common/files/files.h"
#include "common/history/page_history.h"
#include "common/history/page_source.h"

namespace yakka {

struct SystemFiles {
  std::string system_directory;
  std::string message_directory;
  std::string log_file;
  PageHoursWeek hours;
};

// What a command needs: the message base, or the log and page hours.
enum class Needs { kMessageBase, kEventLog };

// `base_directory` and `log_file`, when given, stand in for what the
// system's files name; only what is still needed is read. A missing RA or
// CONFIG.RA is a MessageBaseError saying so; file failures are FileErrors.
SystemFiles FindSystemFiles(const Environment& env, const Files& files, Needs needs,
                            const std::string& base_directory, const std::string& log_file);

// Of the files a command of `needs` reads (the five of the base, or the
// log and the page records), those that exist and that any account of the machine may read:
// what callers wrote is meant for the sysop only.
std::vector<std::string> FilesOthersMayRead(const Files& files, const SystemFiles& system, Needs needs);

}  // namespace yakka
