// Host files that would hold the door up: a FIFO where a file should be,
// another node keeping the message base locked, a file-size limit. Each
// ends the real door through the run-time error handler (or "Carrier lost"
// when the caller goes meanwhile) with the sysop's terminal restored, and
// none of them outlives a stop signal.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/door_harness.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;

TEST(StuckFilesE2eTest, FifoInPlaceOfAHostFileEndsThroughTheHandler) {
  for (const char* file : {"ra/CONFIG.RA", "node/EXITINFO.BBS"}) {
    SCOPED_TRACE(file);
    DoorHarness h;
    h.host_.write(h.system_dir_, h.node_dir_);
    fs::remove(h.dir_.file(file));
    ASSERT_EQ(mkfifo(h.dir_.file(file).c_str(), 0644), 0);
    auto door = h.Run();
    h.ExpectEnded(*door, 10s);
    h.ExpectLastWords(*door, ErrorText(75));
    h.ExpectTerminalRestored(*door);
    h.ExpectNoProcessLeft();
  }
}

// Drives the door to the caller saving a one-line message.
void SaveMessage(DoorHarness& h) {
  h.CallerSees("Leave a message to Joe Sysop");
  h.caller_.send("y");
  h.CallerSees("Subject : ");
  h.caller_.send("Locked\r");
  h.CallerSees("01> ");
  h.caller_.send("Hello Joe.\r");
  h.CallerSees("02> ");
  h.caller_.send("\r");
  h.CallerSees("uit : ");
  h.caller_.send("S");
  h.CallerSees("Saving message...");
}

// Another node holds the message base's lock and never lets go.
class HeldBase {
 public:
  explicit HeldBase(DoorHarness& h) {
    fs::create_directories(h.system_dir_ + "/msgbase");
    h.dir_.write("ra/msgbase/MSGINFO.BBS", std::string(406, '\0'));
    fd_ = open((h.system_dir_ + "/msgbase/MSGINFO.BBS").c_str(), O_RDONLY);
    locked_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
  }
  ~HeldBase() { close(fd_); }
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

TEST(StuckFilesE2eTest, MessageBaseLockedElsewhere) {
  enum class Then { kWait, kHangUp, kTerminate };
  const struct {
    const char* what;
    Then then;
    const char* last_words;
  } cases[] = {
      {"the wait runs out", Then::kWait, nullptr},
      {"the caller hangs up meanwhile", Then::kHangUp, "Carrier lost"},
      {"the door is told to stop", Then::kTerminate, "door ended"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.host_.write(h.system_dir_, h.node_dir_);
    HeldBase held(h);
    ASSERT_TRUE(held.locked());
    const std::string exit_info = h.ExitInfo();
    auto door = h.Run();
    SaveMessage(h);
    const auto asked = std::chrono::steady_clock::now();
    if (c.then == Then::kHangUp) h.caller_.hang_up();
    if (c.then == Then::kTerminate) {
      const pid_t pid = WaitForProgram(h.node_dir_, "yakka");
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, SIGTERM), 0);
    }
    ASSERT_NE(door->wait_exit(15s), -1) << DoorHarness::History(*door);
    const auto took = std::chrono::steady_clock::now() - asked;
    if (c.then == Then::kWait) {
      h.ExpectLastWords(*door, ErrorText(70));
      EXPECT_GE(took, 4s);
    } else {
      // Well before the lock wait would have run out.
      EXPECT_LT(took, 4s);
      if (c.then == Then::kHangUp) h.ExpectLastWords(*door, c.last_words);
    }
    h.ExpectTerminalRestored(*door);
    EXPECT_EQ(h.dir_.read("ra/msgbase/MSGINFO.BBS"), std::string(406, '\0'));
    EXPECT_EQ(h.ExitInfo(), exit_info);
    h.ExpectNoProcessLeft();
  }
}

// A log already past the file-size limit: the next log line fails as on a
// full disk instead of the limit's signal killing the door mid-screen.
TEST(StuckFilesE2eTest, FileSizeLimitIsAFullDisk) {
  DoorHarness h;
  h.host_.control_file = "LOGFILE " + h.system_dir_ + "/YAKKA.LOG\r\n";
  h.host_.write(h.system_dir_, h.node_dir_);
  h.dir_.write("ra/YAKKA.LOG", std::string(8192, 'l'));
  const std::string door = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakka");
  const std::string script = "ulimit -f 4; " + door + "; s=$?; stty -a > " + ShellQuote(h.dir_.file("stty.txt")) +
                             "; echo \"door ended: $s\"; exit $s";
  TmuxSession session("sh -c " + ShellQuote(script),
                      {{"RA", h.system_dir_},
                       {"YAKKA_COM1", h.caller_.slave_path()},
                       {"YAKKA_SPEAKER", "off"},
                       {"YAKKA_LOCKS", ""}},
                      h.node_dir_);
  h.ExpectEnded(session, 10s);
  h.ExpectLastWords(session, ErrorText(61));
  h.ExpectTerminalRestored(session);
  EXPECT_EQ(fs::file_size(h.system_dir_ + "/YAKKA.LOG"), 8192u);
  h.ExpectNoProcessLeft();
}

}  // namespace
}  // namespace yakka::test
