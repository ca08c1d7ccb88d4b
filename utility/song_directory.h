// The song files the Songs menu finds in the song directory.
#pragma once

#include <string>
#include <vector>

#include "common/files/files.h"

namespace yakka::cfg {

// The names of the plain files in `directory` (hidden ones left out), in
// upper case and sorted, since Linux directories have no order of their own.
// A directory that cannot be read holds none.
std::vector<std::string> SongDirectoryNames(const Files& files, const std::string& directory);

}  // namespace yakka::cfg
