// The files the door makes and reads, through the real door: a link put
// where it makes a file afresh or at the reason record, host files far longer than the lines it
// uses, a caller's name with line ends in it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/door_harness.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrecious = "not the caller's to overwrite\n";

class DoorFilesE2eTest : public ::testing::Test {
 protected:
  // `name` (under the test's directory) made a symbolic link to a file
  // holding kPrecious.
  std::string PlantLink(const std::string& name) {
    const std::string target = h_.dir_.file("precious-" + std::to_string(planted_++));
    h_.dir_.write(fs::path(target).filename().string(), kPrecious);
    fs::create_directories(fs::path(h_.dir_.file(name)).parent_path());
    fs::create_symlink(target, h_.dir_.file(name));
    return target;
  }
  void ExpectRefused(TmuxSession& door, const std::string& target) {
    h_.ExpectEnded(door);
    h_.ExpectLastWords(door, ErrorText(75));
    EXPECT_EQ(h_.dir_.read(fs::path(target).filename().string()), kPrecious);
  }
  // From the yell's end to the line editor's first line.
  void ToTheEditor() {
    h_.CallerSees("Leave a message to Joe Sysop");
    h_.caller_.send("y");
    h_.CallerSees("Subject : ");
    h_.caller_.send("Links\r");
  }

  DoorHarness h_;
  int planted_ = 0;
};

// A link at YAKKA.RSN of another user is not written through, and the page
// goes on without the record; the sysop's own link is followed.
TEST_F(DoorFilesE2eTest, LinkAtTheReasonRecordIsFollowedOnlyWhenTheSysopMadeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  h_.host_.control_file = "REASON\r\n";
  const std::string target = PlantLink("ra/YAKKA.RSN");
  const std::string link = h_.dir_.file("ra/YAKKA.RSN");
  ASSERT_EQ(lchown(link.c_str(), 54321, static_cast<gid_t>(-1)), 0);
  for (const bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another user's link" : "the sysop's link");
    if (!foreign) {
      ASSERT_EQ(lchown(link.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
    }
    h_.caller_.clear_received();
    auto door = h_.Start();
    h_.CallerSees("Reason for chat:");
    h_.caller_.send("Through the link\r");
    h_.CallerSees("Leave a message to Joe Sysop");
    h_.caller_.send("n");
    h_.CallerSees("Back to the BBS...");
    h_.ExpectEnded(*door);
    const std::string log = h_.dir_.read("ra/YAKKA.LOG");
    const std::string refusal = "  Reason not stored: " + link + " is a link of another user\r\n";
    EXPECT_EQ(log.find(refusal) != std::string::npos, foreign) << log;
    EXPECT_NE(log.find("YAKKA Finished"), std::string::npos) << log;
    const std::string record = h_.dir_.read(fs::path(target).filename().string());
    if (foreign) {
      EXPECT_EQ(record, kPrecious);
    } else {
      EXPECT_EQ(record.substr(82, 34), " Reason for chat: Through the link");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    fs::remove(h_.dir_.file("ra/YAKKA.LOG"));
  }
  fs::remove(link);
}

TEST_F(DoorFilesE2eTest, FilesMadeAfreshRefuseALinkInTheirPlace) {
  fs::create_directories(h_.host_.config.message_directory);
  {
    SCOPED_TRACE("YAKKA.LOG");
    // The log through a link is the sysop's own set-up, and still written.
    fs::create_directories(h_.dir_.file("logs"));
    fs::create_symlink(h_.dir_.file("logs/door.log"), h_.dir_.file("ra/YAKKA.LOG"));
    auto door = h_.Start();
    h_.CallerSees("Leave a message to Joe Sysop");
    h_.caller_.send("n");
    h_.ExpectEnded(*door);
    EXPECT_NE(h_.dir_.read("logs/door.log").find("Anna Caller detected in YAKKA"), std::string::npos);
  }
  h_.host_.control_file.clear();
  {
    SCOPED_TRACE("MSGTMP");
    const std::string target = PlantLink("node/MSGTMP");
    h_.caller_.clear_received();
    auto door = h_.Start();
    ToTheEditor();
    ExpectRefused(*door, target);
    fs::remove(h_.dir_.file("node/MSGTMP"));
  }
  {
    SCOPED_TRACE("$TMP$.MSG");
    const std::string target = PlantLink("node/$TMP$.MSG");
    h_.caller_.clear_received();
    auto door = h_.Start();
    ToTheEditor();
    h_.CallerSees("01> ");
    h_.caller_.send("a line to delete\r");
    h_.CallerSees("02> ");
    h_.caller_.send("\r");
    h_.CallerSees("uit : ");
    h_.caller_.send("D");
    h_.CallerSees("delete: ");
    h_.caller_.send("1\r");
    ExpectRefused(*door, target);
  }
}

// Bytes the process `pid` has read so far (rchar of /proc/PID/io), -1 when
// it cannot be seen.
long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST_F(DoorFilesE2eTest, OnlyTheUsedLinesOfDorinfoAndPagestatAreRead) {
  h_.host_.write(h_.system_dir_, h_.node_dir_);
  // 1 GB each after the lines the door uses, as a hole: no disk space taken.
  const off_t huge = off_t{1} << 30;
  h_.dir_.write("node/DORINFO1.DEF", "BBS\r\nJOE\r\nSYSOP\r\nCOM1\r\n2400 BAUD,N,8,1\r\nANNA\r\nCALLER\r\n");
  h_.dir_.write("ra/PAGESTAT.RA", "2\r\n");
  for (const char* name : {"node/DORINFO1.DEF", "ra/PAGESTAT.RA"}) {
    ASSERT_EQ(truncate(h_.dir_.file(name).c_str(), huge), 0) << name;
  }
  auto door = h_.Run();
  // The caller at 2400 baud on COM1, and paging off from the first line:
  // refused within the page hours.
  h_.CallerSees("Sorry, the sysop can only be paged between");
  h_.SysopSees(*door, "at 2400 Baud");
  h_.CallerSees("Leave a message to Joe Sysop");
  const pid_t pid = WaitForProgram(h_.node_dir_, "yakka");
  ASSERT_GT(pid, 0);
  const long long read = BytesRead(pid);
  ASSERT_GE(read, 0) << "no /proc/" << pid << "/io";
  EXPECT_LT(read, 16ll << 20) << "bytes read by the door";
  h_.caller_.send("n");
  h_.CallerSees("Back to the BBS...");
  h_.ExpectEnded(*door);
}

// A drop file's name may hold any byte; in the log it is still one event.
TEST_F(DoorFilesE2eTest, LineEndsInTheCallersNameStayOnItsLogLine) {
  h_.host_.caller.full_name = "Anna\r\n+ 12:00:00  YAKKA\rFinished";
  auto door = h_.Start("/F");
  h_.CallerSees("breaking in for a chat...");
  door->send_keys("Escape");
  h_.ExpectEnded(*door);
  const std::string log = h_.dir_.read("ra/YAKKA.LOG");
  size_t lines = 0;
  for (size_t at = 0; at < log.size(); ++lines) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string line = log.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    at = end + 2;
  }
  EXPECT_NE(log.find("  Anna  + 12:00:00  YAKKA Finished"), std::string::npos) << log;
  EXPECT_EQ(lines, 2u) << log;  // detected, finished
}

}  // namespace
}  // namespace yakka::test
