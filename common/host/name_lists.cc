/*
 * Searches a list file for a user name, stopping at the first line that matches.
 */
#include "common/host/name_lists.h"

#include "common/host/text.h"

namespace yakka {

bool NameLineMatches(std::string_view line, std::string_view full_name) {
  // Only the line is trimmed: a full_name with outer blanks never matches.
  return ToUpper(Trim(line)) == ToUpper(full_name);
}

bool NameListed(const Files& files, const std::string& path, std::string_view full_name) {
  if (!files.exists(path)) return false;
  for (const std::string& line : files.read_lines(path)) {
    if (NameLineMatches(line, full_name)) return true;
  }
  return false;
}

}  // namespace yakka
