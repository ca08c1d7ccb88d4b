// What callers typed, and who called, is for the sysop only: the door runs
// as the BBS's user under the usual umask 022 in a system directory set
// up as the guide's installation says (set-group-ID, the sysop group's),
// but one any account may look into. Every file the door makes there is
// then read by a member of the sysop group and by no other account. The
// accounts are numbers only: the kernel checks them, and no account is
// added to the machine.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_launch.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ids no account of the machine is likely to have.
constexpr uid_t kBbsUser = 61731;
constexpr gid_t kBbsGroup = 61731;  // the BBS user's own group
constexpr uid_t kSysop = 61732;
constexpr uid_t kOutsider = 61733;
constexpr gid_t kSysopGroup = 61730;

// Whether `uid` (own group `gid`, also in `groups`) may open `path` for reading.
bool Reads(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::string& path) {
  const int status = RunChild({.body = [&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1; },
                               .user = ChildUser{.uid = uid, .gid = gid, .groups = groups}});
  EXPECT_TRUE(status == 0 || status == 1) << "could not become " << uid;
  return status == 0;
}

// The door as the BBS starts it: as the BBS's user, in the sysop group,
// umask 022, no terminal, the caller on a pty.
class BbsDoor {
 public:
  BbsDoor(const std::string& node_dir, const std::string& system_dir, const std::string& run_dir, PtyCaller& caller) {
    EXPECT_EQ(chown(caller.slave_path().c_str(), kBbsUser, static_cast<gid_t>(-1)), 0);
    const std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},  {"RA", system_dir},     {"YAKKA_COM1", caller.slave_path()},
        {"YAKKA_SPEAKER", "off"},   {"YAKKA_LOCKS", ""},    {"YAKKA_RUN", run_dir},
        {"YAKKA_NODE", "1"}};
    pid_ = StartChild({.argv = {std::string(YAKKA_BIN_DIR) + "/yakka"},
                       .dir = node_dir,
                       .user = ChildUser{.uid = kBbsUser, .gid = kBbsGroup, .groups = {kSysopGroup}},
                       .umask = 022,
                       .files = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}},
                       .new_session = true,
                       .clear_env = true,
                       .env = env});
  }
  ~BbsDoor() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool ends() {
    return WaitUntil([&] {
      if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      return pid_ < 0;
    }, 15s);
  }

 private:
  pid_t pid_ = -1;
};

class PrivateFilesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "running the door as other users needs root";
    chmod(dir_.path().c_str(), 0755);
    system_dir_ = dir_.file("ra");
    node_dir_ = dir_.file("ra/node1");
    run_dir_ = dir_.file("run");
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.config.yell_seconds = 1;
    host_.baud = 2400;
    host_.caller.attributes = 0;
    host_.control_file = "REASON\r\nCAPTURE\r\n";
    host_.write(system_dir_, node_dir_);
    fs::create_directories(system_dir_ + "/msgbase");
    // The installation's owner, group and set-group-ID bit, but open to
    // anyone's look, so that the files' own modes are what keeps them.
    for (const std::string& dir : {system_dir_, node_dir_, system_dir_ + "/msgbase"}) {
      ASSERT_EQ(chown(dir.c_str(), kBbsUser, kSysopGroup), 0);
      ASSERT_EQ(chmod(dir.c_str(), 02775), 0);
    }
    for (const auto& entry : fs::recursive_directory_iterator(system_dir_))
      if (entry.is_regular_file()) {
        ASSERT_EQ(chown(entry.path().c_str(), kBbsUser, kBbsGroup), 0);
      }
    mkdir(run_dir_.c_str(), 0700);
    ASSERT_EQ(chown(run_dir_.c_str(), kBbsUser, kBbsGroup), 0);
  }

  // From the start to the line editor's first prompt, the yell unanswered.
  void ToLineEditor(PtyCaller& caller) {
    Sees(caller, "Reason for chat:");
    caller.send("A private matter\r");
    Sees(caller, "Leave a message to Joe Sysop");
    caller.send("y");
    Sees(caller, "Subject : ");
    caller.send("\r");
    Sees(caller, "01> ");
  }
  static void Sees(PtyCaller& caller, const std::string& text) {
    ASSERT_TRUE(caller.wait_for(text)) << "caller waited for: " << text << "\n" << caller.received();
  }

  // The file is the sysop group's, closed to others; the sysop reads it,
  // the outsider does not.
  static void ExpectPrivate(const std::string& path) {
    SCOPED_TRACE(path);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, kSysopGroup);
    EXPECT_TRUE(Reads(kSysop, kSysop, {kSysopGroup}, path));
    EXPECT_FALSE(Reads(kOutsider, kOutsider, {}, path));
  }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
};

TEST_F(PrivateFilesE2eTest, EveryFileWithCallersWordsIsTheSysopGroupsOnly) {
  {
    PtyCaller caller;
    BbsDoor door(node_dir_, system_dir_, run_dir_, caller);
    ToLineEditor(caller);
    caller.send("Only for Joe\r");
    Sees(caller, "02> ");
    ExpectPrivate(node_dir_ + "/MSGTMP");  // while the caller types
    caller.send("\r");
    Sees(caller, "uit : ");
    caller.send("S");
    Sees(caller, "Back to the BBS...");
    EXPECT_TRUE(door.ends());
  }
  EXPECT_FALSE(fs::exists(node_dir_ + "/MSGTMP"));
  for (const char* name : {"YAKKA.LOG", "YAKKA.RSN", "YAKKA.CAP", "msgbase/MSGINFO.BBS", "msgbase/MSGTXT.BBS",
                           "msgbase/MSGHDR.BBS", "msgbase/MSGIDX.BBS", "msgbase/MSGTOIDX.BBS"})
    ExpectPrivate(system_dir_ + "/" + name);
  // A file the sysop opened up stays as the sysop left it.
  ASSERT_EQ(chmod((system_dir_ + "/YAKKA.LOG").c_str(), 0644), 0);

  // The next caller hangs up in the middle of a message.
  PtyCaller caller;
  BbsDoor door(node_dir_, system_dir_, run_dir_, caller);
  ToLineEditor(caller);
  caller.send("Half a secr");
  Sees(caller, "secr");
  caller.hang_up();
  EXPECT_TRUE(door.ends());
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(system_dir_))
    if (entry.path().filename().string().starts_with("YAKKA-UNSENT-")) kept.push_back(entry.path().string());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(ReadFile(kept[0]).ends_with("\r\n\r\nHalf a secr\r\n"));
  ExpectPrivate(kept[0]);
  struct stat log{};
  ASSERT_EQ(stat((system_dir_ + "/YAKKA.LOG").c_str(), &log), 0);
  EXPECT_EQ(log.st_mode & 07777, 0644u);
}

}  // namespace
}  // namespace yakka::test
