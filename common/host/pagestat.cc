/*
 * Gets the page status from a file's first line, or a default without the file.
 */
#include "common/host/pagestat.h"

#include "common/host/text.h"

namespace yakka {

int DecodePageStat(const std::vector<std::string>& lines) {
  // A value beyond 16 bits, such as 40000, throws HostError.
  return lines.empty() ? 0 : LeadingInt16(lines.front());
}

int ReadPageStat(const Files& files, std::string_view path) {
  if (!files.exists(path)) return kDefaultPageStatus;
  return DecodePageStat(files.read_first_lines(path, 1));  // only the first line counts
}

}  // namespace yakka
