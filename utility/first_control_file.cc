#include "utility/first_control_file.h"

#include <filesystem>
#include <system_error>

namespace yakka::cfg {
namespace {

// A drive letter or a backslash: the door maps such a name through its
// drive variables, so it is full as it is.
bool IsDosName(const std::string& name) {
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive || name.find('\\') != std::string::npos;
}

std::string FullDirectory(const std::string& system_directory) {
  if ((!system_directory.empty() && system_directory[0] == '/') || IsDosName(system_directory))
    return system_directory;
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  // Without a working directory the name stays relative, as it always was.
  if (error) return system_directory;
  std::string full = (here / system_directory).lexically_normal().string();
  if (full.empty() || full.back() != '/') full += '/';
  return full;
}

}  // namespace

UtilitySettings FirstControlFileSettings(const std::string& system_directory) {
  UtilitySettings settings;
  settings.log_file = FullDirectory(system_directory) + settings.log_file;
  return settings;
}

}  // namespace yakka::cfg
