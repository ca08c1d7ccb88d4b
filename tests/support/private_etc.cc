/*
 * One static object does all the mounting in its constructor and undoes it in its destructor. A
 * step that fails ends the setup and leaves its reason in why_, which UsePrivateEtc hands on.
 */
#include "tests/support/private_etc.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace yakka::test {
namespace {

class PrivateEtc {
 public:
  PrivateEtc() {
    if (geteuid() != 0) {
      why_ = "making accounts needs root";
      return;
    }
    // Mounts can be shared with the parent namespace even after unshare; making the whole tree
    // private keeps the overlay from spreading to the machine's own /etc.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = std::string("no mount namespace here: ") + std::strerror(errno);
      return;
    }
    // The overlay's writable half on a tmpfs: nothing of it reaches a disk,
    // and it goes with the namespace.
    dir_ = MakeScratchDirectory("yakka-etc");
    const std::string options = "lowerdir=/etc,upperdir=" + dir_ + "/upper,workdir=" + dir_ + "/work";
    // The order matters: upper and work must lie on the tmpfs, and the overlay needs both to
    // exist.
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "mode=0700") != 0 ||
        !std::filesystem::create_directory(dir_ + "/upper") || !std::filesystem::create_directory(dir_ + "/work") ||
        mount("overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
      why_ = std::string("no private /etc here: ") + std::strerror(errno);
      return;
    }
    ready_ = true;
  }
  ~PrivateEtc() {
    if (dir_.empty()) return;
    // The overlay goes first because it stands on the tmpfs. MNT_DETACH works even while files
    // there are open.
    if (ready_) umount2("/etc", MNT_DETACH);
    umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  std::string dir_;
  std::string why_;
  bool ready_ = false;
};

}  // namespace

bool UsePrivateEtc(std::string* why) {
  // Setup is tried once; later calls get the same result, failure included.
  static const PrivateEtc etc;
  if (!etc.ready() && why != nullptr) *why = etc.why();
  return etc.ready();
}

}  // namespace yakka::test
