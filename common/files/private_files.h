// Files that hold what a caller typed or who called (the log, the capture,
// the reason record, the message being typed, a message kept unsent, the
// message base) are closed to the other accounts of the machine, whatever
// the umask. A directory with the set-group-ID bit gives a new file its own
// group, the sysop group, as the run directory's set-group-ID bit names the
// sysop group of the consoles: the group may then read and write the file.
// A file that exists keeps the mode the sysop gave it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace yakka {

// The mode of a new private file in `directory` ("" is the current one):
// 0660 when the directory is set-group-ID, else 0600.
mode_t PrivateFileMode(const std::string& directory);

// The directory part of `path` as PrivateFileMode takes it: "" for a bare name.
std::string DirectoryOf(const std::string& path);

// Of `paths`, the files that exist and that accounts outside their owner
// and group may read.
std::vector<std::string> ReadableByOthers(const std::vector<std::string>& paths);

}  // namespace yakka
