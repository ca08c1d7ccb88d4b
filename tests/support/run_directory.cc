/*
 * Makes a scratch directory on first use, exports it as YAKKA_RUN and deletes it when the process
 * exits normally.
 */
#include "tests/support/run_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace yakka::test {
namespace {

class ProcessRunDirectory {
 public:
  ProcessRunDirectory() {
    // `path_` stays empty here, so the destructor leaves a directory it did not make alone.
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

}  // namespace

// The local static is built on the first call only.
void UseProcessRunDirectory() { static const ProcessRunDirectory directory; }

}  // namespace yakka::test
