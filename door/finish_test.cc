/*
 * Runs Finish in a scratch directory with a fake line, clock and poller, then checks the bytes
 * sent to the caller, the log line and the caller record on disk. The fixture gives the record on
 * disk other values than state_, so a field that was not written back still shows its old number.
 */
#include "door/finish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/host/host_records_fixture.h"
#include "door/output/terminal_test_fakes.h"
#include "tests/support/fake_clock.h"

namespace yakka {
namespace {

class CountedLine : public test::FakeLine {
 public:
  int releases = 0;
  void release() override { ++releases; }
};

class FinishTest : public ::testing::Test {
 protected:
  FinishTest() : cwd_(std::filesystem::current_path()), poller_(clock_) {
    std::filesystem::current_path(dir_.path());
    // The filler 0x33 and the 24 bytes from offset 476 on make a stray write or a shortened file
    // visible.
    test::RecordBytes record(476 + 24, '\x33');
    record.le16(387, 20).le16(435, 40).le16(449, 2).byte(475, 7);
    dir_.write("EXITINFO.BBS", record.str());
    state_.bbs.display_directory = dir_.path() + "/";
    state_.settings.log_file = dir_.file("YAKKA.LOG");
    state_.run.ansi = true;
    state_.caller.minutes_used = 17;
    state_.caller.time_total = 60;
    state_.caller.page_count = 3;
    state_.caller.wants_chat = 0;
    clock_.set_local({1993, 3, 13, 14, 7, 22, 7, 0});
    services_ = {&console_, &clock_, &files_, nullptr, nullptr, &line_};
    terminal_ = std::make_unique<Terminal>(state_, services_);
    terminal_->set_poll_function([this](pollfd* f, nfds_t n, int t) { return poller_(f, n, t); });
  }
  // Runs before dir_ is destroyed, so the process is no longer inside the scratch directory when
  // that goes away.
  ~FinishTest() override { std::filesystem::current_path(cwd_); }

  test::ScratchDir dir_;
  std::filesystem::path cwd_;
  DoorState state_;
  test::FakeConsole console_;
  test::FakeClock clock_;
  Files files_{PathResolver(Environment{})};
  CountedLine line_;
  test::FakePoller poller_;
  DoorServices services_;
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(FinishTest, FarewellLogReleaseAndWriteBack) {
  // Switched on first, or the check that Finish turns it off would prove nothing.
  terminal_->enable_watch();
  Finish(*terminal_);
  EXPECT_EQ(line_.sent,
            "\x1b[0;37;40m"
            "\x1b[0;1;37;40m\r\n"
            "\r\n\r\n\x1b[0;1;37;40mBack to the BBS...\x1b[0;37;40m\r\n");
  EXPECT_EQ(dir_.read("YAKKA.LOG"), "+ 14:07:22  YAKKA Finished\r\n");
  EXPECT_EQ(line_.releases, 1);
  EXPECT_FALSE(terminal_->watch_enabled());
  const std::string record = dir_.read("EXITINFO.BBS");
  ASSERT_EQ(record.size(), 500u);
  // Low byte first: 17 minutes used is 0x11, and the field at 435 gets what is left of the total,
  // 60 - 17 = 43, which is 0x2b.
  EXPECT_EQ(record.substr(387, 2), std::string("\x11\x00", 2));
  EXPECT_EQ(record.substr(435, 2), std::string("\x2b\x00", 2));
  EXPECT_EQ(record.substr(449, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(record[475], '\0');
  EXPECT_EQ(record.substr(476), std::string(24, '\x33'));
}

TEST_F(FinishTest, FinishDisplayFileAndForcedMode) {
  // The file's text takes the place of the bright empty line sent in the test above.
  dir_.write("FINISH!.ANS", "See you!\r\n");
  state_.run.forced = true;
  Finish(*terminal_);
  EXPECT_EQ(line_.sent,
            "\x1b[0;37;40mSee you!\r\n"
            "\r\n\r\n\x1b[0;1;37;40mBack to the BBS...\x1b[0;37;40m\r\n"
            "\r\n\x1b[0;37;40mPress [Enter] to continue...\r\n");
}

}  // namespace
}  // namespace yakka
