/*
 * Works out which directory, log and page hours a command is to use, and which of the resulting
 * files other accounts can read. Values given by the caller come first, then the system directory,
 * then CONFIG.RA, and for the log also the control file; each step is skipped once nothing more is
 * needed. The second function takes the result of the first and must be given the same needs,
 * because only the fields for those needs are sure to be filled.
 */
#include "messages/system_files.h"

#include <sys/stat.h>

#include <ctime>

#include "common/files/private_files.h"
#include "common/files/system_directory.h"
#include "common/msgbase/message_base_reader.h"
#include "common/records/page_records.h"
#include "common/host/config_ra.h"
#include "common/host/control_file.h"
#include "common/host/page_hours.h"

namespace yakka {

SystemFiles FindSystemFiles(const Environment& env, const Files& files, Needs needs,
                            const std::string& base_directory, const std::string& log_file) {
  const bool need_log = needs == Needs::kEventLog;
  const bool need_base = needs == Needs::kMessageBase;
  SystemFiles found;
  found.message_directory = base_directory;
  found.log_file = log_file;
  // The door's default hours until the control file says otherwise.
  found.hours.start.fill(0);
  found.hours.end.fill(kMinutesPerDay);
  // The system directory stays empty on this path, so a base given by hand works without RA being
  // set.
  if (need_base && !base_directory.empty()) return found;
  found.system_directory = FindSystemDirectory(env);
  // A log given without a system is read against the default hours.
  if (need_log && !log_file.empty() && found.system_directory.empty()) return found;
  if (found.system_directory.empty()) {
    throw MessageBaseError(std::string("RA is not set: it names the BBS's system directory, the one with CONFIG.RA "
                                       "(or give ") + (need_log ? "--log FILE" : "--base DIR") + ")");
  }
  const std::string& dir = found.system_directory;
  if (!files.exists(dir + kConfigRaName))
    throw MessageBaseError("no " + files.resolve(dir + kConfigRaName) + ": RA must name the BBS's system directory");
  const BbsConfig bbs = ReadConfigRa(files, dir + kConfigRaName);
  if (need_base && found.message_directory.empty()) {
    if (bbs.message_directory.empty())
      throw MessageBaseError(files.resolve(dir + kConfigRaName) + " names no message-base directory");
    found.message_directory = bbs.message_directory;
    // The door takes a relative directory from the node's directory; from
    // anywhere else the system directory is the one it means.
    const std::string& m = found.message_directory;
    // A drive letter counts as absolute, with or without a backslash after the colon. The index 0
    // is valid because an empty name was refused above.
    const bool relative = m[0] != '\\' && m[0] != '/' && !(m.size() > 1 && m[1] == ':');
    // File names are appended without a separator, so the directory must end in one. The sum is
    // built before it is assigned, so m may refer to the string being replaced.
    if (relative && !files.exists(m + "MSGINFO.BBS")) found.message_directory = dir + m;
  }
  if (!need_log) return found;
  // The settings start from the defaults on each pass, so nothing set for one weekday carries over
  // to the next.
  for (int weekday = 1; weekday <= 7; ++weekday) {
    DoorSettings settings = DefaultDoorSettings(dir, bbs);
    if (files.exists(dir + kControlFileName)) ReadControlFile(files, dir + kControlFileName, weekday, settings);
    // A log named by the caller is kept; otherwise the name that applies on weekday 1 serves for
    // the whole week.
    if (found.log_file.empty() && weekday == 1) found.log_file = settings.log_file;
    found.hours.start[static_cast<size_t>(weekday - 1)] = MinutesOfTime(settings.page_start);
    found.hours.end[static_cast<size_t>(weekday - 1)] = MinutesOfTime(settings.page_end);
  }
  return found;
}

std::vector<std::string> FilesOthersMayRead(const Files& files, const SystemFiles& system, Needs needs) {
  std::vector<std::string> paths;
  if (needs == Needs::kEventLog) {
    paths.push_back(files.resolve(system.log_file));
    // With a log given and no RA there is no system directory, and the bare name would mean the
    // current directory.
    if (!system.system_directory.empty()) paths.push_back(files.resolve(system.system_directory + kPageRecordsName));
  } else {
    const MessageBaseFiles base(system.message_directory);
    for (const std::string* name : {&base.info, &base.text, &base.header, &base.index, &base.to_index})
      paths.push_back(files.resolve(*name));
  }
  return ReadableByOthers(paths);
}

}  // namespace yakka
