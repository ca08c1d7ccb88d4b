#include "common/files/private_files.h"

#include <sys/stat.h>

namespace yakka {

mode_t PrivateFileMode(const std::string& directory) {
  struct stat st;
  const std::string dir = directory.empty() ? "." : directory;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID)) return 0660;
  return 0600;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> ReadableByOthers(const std::vector<std::string>& paths) {
  std::vector<std::string> readable;
  for (const std::string& path : paths) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IROTH)) readable.push_back(path);
  }
  return readable;
}

}  // namespace yakka
