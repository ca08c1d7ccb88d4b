// The path resolver with odd names: DOS and Linux separators, drive
// letters, case, dots, bytes of any value. It works inside a small tree in
// the scratch directory, which every drive letter maps to and under which
// relative names are taken (the fuzzer's own current directory stays, as
// it reads its corpus by relative names). A resolved path resolves to
// itself.
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/files/path_resolver.h"
#include "fuzz/fuzz_target.h"

namespace {

const yakka::PathResolver& Resolver() {
  static const yakka::PathResolver resolver = [] {
    const std::string tree = yakka::fuzz::ScratchDir() + "/tree";
    for (const char* dir : {"", "/Sub", "/sub2", "/sub2/Deeper", "/MIXED.dir"}) {
      ::mkdir((tree + dir).c_str(), 0755);
    }
    for (const char* file : {"/Sub/FILE.TXT", "/Sub/file.txt", "/UPPER.DAT", "/sub2/Deeper/x",
                             "/odd \xC3\xBC name"}) {
      std::ofstream(tree + file) << "x";
    }
    if (::symlink("loop", (tree + "/loop").c_str()) != 0) std::abort();
    yakka::Environment env;
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      env.strings.push_back(std::string("YAKKA_DRIVE_") + drive + "=" + tree);
    }
    return yakka::PathResolver(env);
  }();
  return resolver;
}

bool Relative(std::string_view name) {
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return !drive && (name.empty() || (name[0] != '/' && name[0] != '\\'));
}

}  // namespace

YAKKA_FUZZ_TARGET(path_resolver) {
  const yakka::PathResolver& resolver = Resolver();
  const std::string name =
      Relative(data) ? yakka::fuzz::ScratchDir() + "/tree/" + std::string(data) : std::string(data);
  const std::string path = resolver.resolve(name);
  (void)resolver.directory_missing(name);
  FUZZ_CHECK(path.find('\\') == std::string::npos);
  FUZZ_CHECK(path.find('\0') == std::string::npos || name.find('\0') != std::string::npos);
  FUZZ_CHECK(resolver.resolve(path) == path);
}
