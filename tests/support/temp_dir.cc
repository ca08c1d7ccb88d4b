#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace yakka::test {
namespace {

// The doors a test starts offer their consoles in a directory of this test
// process, never in the machine's /run/yakka, so runs at once stay apart.
// A test that wants its own sets YAKKA_RUN for its door.
class ProcessRunDirectory {
 public:
  ProcessRunDirectory() {
    if (getenv("YAKKA_RUN") != nullptr) return;
    char tmpl[] = "/tmp/yakka-run-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    path_ = tmpl;
    setenv("YAKKA_RUN", tmpl, 1);
  }
  ~ProcessRunDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
};

const ProcessRunDirectory process_run_directory;

}  // namespace

TempDir::TempDir() {
  char tmpl[] = "/tmp/yakka-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

}  // namespace yakka::test
