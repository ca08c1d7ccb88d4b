#include "tests/support/run_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace yakka::test {
namespace {

class ProcessRunDirectory {
 public:
  ProcessRunDirectory() {
    if (getenv("YAKKA_RUN") != nullptr) return;
    path_ = MakeScratchDirectory("yakka-run");
    setenv("YAKKA_RUN", path_.c_str(), 1);
    // tmux's sockets go beside the doors' (a user may not write /tmp).
    if (getenv("TMUX_TMPDIR") == nullptr) setenv("TMUX_TMPDIR", path_.c_str(), 1);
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
