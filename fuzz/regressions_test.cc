// Every kept input of every fuzz target, through the same entry function
// the fuzzer calls: the inputs that once crashed (regressions/<target>/)
// and the seed corpus (corpus/<target>/). Under scripts/sanitize.sh this
// runs with AddressSanitizer and UndefinedBehaviorSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/fuzz_target.h"

namespace yakka::fuzz {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> TargetNames() {
  std::set<std::string> names;
  for (const auto& [name, entry] : Registry()) names.insert(name);
  return names;
}

TEST(FuzzRegressions, EveryKeptInputRunsClean) {
  ASSERT_FALSE(Registry().empty());
  for (const auto& [name, entry] : Registry()) {
    SCOPED_TRACE(name);
    size_t inputs = 0;
    for (const char* kind : {"regressions", "corpus"}) {
      const fs::path dir = fs::path(YAKKA_FUZZ_DIR) / kind / name;
      if (!fs::is_directory(dir)) continue;
      std::vector<fs::path> files;
      for (const auto& file : fs::directory_iterator(dir)) {
        if (file.is_regular_file()) files.push_back(file.path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        entry(ReadFile(file));
        ++inputs;
      }
    }
    // A target without seeds starts from nothing and is slow to get anywhere.
    EXPECT_GT(inputs, 0u) << "no corpus for " << name;
  }
}

// A directory whose name matches no target would be skipped silently.
TEST(FuzzRegressions, EveryInputDirectoryNamesATarget) {
  const std::set<std::string> names = TargetNames();
  for (const char* kind : {"regressions", "corpus"}) {
    const fs::path dir = fs::path(YAKKA_FUZZ_DIR) / kind;
    if (!fs::is_directory(dir)) continue;
    for (const auto& sub : fs::directory_iterator(dir)) {
      if (sub.is_directory()) {
        EXPECT_TRUE(names.count(sub.path().filename().string())) << sub.path();
      }
    }
  }
}

}  // namespace
}  // namespace yakka::fuzz
