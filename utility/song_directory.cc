#include "utility/song_directory.h"

#include <algorithm>
#include <filesystem>

#include "utility/text_util.h"

namespace yakka::cfg {

std::vector<std::string> SongDirectoryNames(const Files& files, const std::string& directory) {
  std::string path = files.resolve(directory);
  std::vector<std::string> names;
  // A directory that is not there holds no songs, as a search finding no
  // file always told.
  std::error_code error;
  std::filesystem::directory_iterator it(path.empty() ? "." : path, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind_error;
    if (!it->is_regular_file(kind_error)) continue;
    names.push_back(ToUpper(name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace yakka::cfg
