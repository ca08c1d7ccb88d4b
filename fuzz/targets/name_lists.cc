// YAKKA.IGN and YAKKA.VIP: any text as the list, the input's first line as
// the caller's name. A match is reported exactly when some line matches.
#include "common/files/files.h"
#include "common/host/name_lists.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(name_lists) {
  auto [name, list] = yakka::fuzz::SplitAt(data, '\n');
  const std::string path = yakka::fuzz::WriteScratch("YAKKA.IGN", list);
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const bool listed = yakka::NameListed(files, path, name);
  bool any = false;
  for (const std::string& line : files.read_lines(path)) any = any || yakka::NameLineMatches(line, name);
  FUZZ_CHECK(listed == any);
}
