#include "door/chat/function_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/chat/chat_test_fixture.h"
#include "common/host/host_records_fixture.h"
#include "tests/support/little_endian.h"

namespace yakka {
namespace {

constexpr const char* kNotice = "Please wait, the sysop runs a program...";

using test::Le16At;

// The drop file in the current directory, as the host BBS leaves it.
class FunctionKeyTest : public test::ChatTest {
 protected:
  FunctionKeyTest() : cwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    state_.run.ansi = false;  // plain text: what the caller gets reads as written
    state_.settings.split_screen = false;
    state_.bbs.fkey_notice = kNotice;
    state_.caller.page_count = 3;
    test::RecordBytes record(476);
    record.text(241, "Joe Caller").byte(360, 0).le16(387, 10).le16(435, 50).le16(449, 2);
    dir_.write("EXITINFO.BBS", record.str());
  }
  ~FunctionKeyTest() override { std::filesystem::current_path(cwd_); }

  void Press(int number, const std::string& command) {
    state_.settings.fkey_commands[static_cast<size_t>(number - 1)] = command;
    RunFunctionKey(*terminal_, session_, number);
  }
  std::string Log() { return std::filesystem::exists(dir_.file("YAKKA.LOG")) ? dir_.read("YAKKA.LOG") : ""; }

  std::filesystem::path cwd_;
};

TEST_F(FunctionKeyTest, EmptyEntryDoesNothing) {
  session_.line = "half a line";
  Press(3, "");
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(session_.line, "half a line");
  EXPECT_EQ(Log(), "");
}

TEST_F(FunctionKeyTest, DisplayFileEntryShowsItAndLogsNothing) {
  state_.run.ansi = true;
  dir_.write("NEWS.ANS", "Fresh news\r\n");
  dir_.write("NEWS.ASC", "Plain news\r\n");
  session_.line = "half a line";
  Press(10, "@NEWS");
  EXPECT_EQ(TakeSent(), "\r\nFresh news\r\n");
  EXPECT_EQ(session_.line, "");
  EXPECT_EQ(Log(), "");
  // A missing one shows nothing.
  Press(9, "@GONE");
  EXPECT_EQ(TakeSent(), "");
}

TEST_F(FunctionKeyTest, CommandSeesTheChatsDropFileAndItsChangesComeBack) {
  state_.caller.minutes_used = 5;  // the sysop gave five minutes
  // The command keeps the drop file it saw and gives the caller 100 minutes.
  Press(1,
        "printf '%s\\n' *U *T *u >args; cp EXITINFO.BBS seen.bbs;"
        " printf '\\144\\000' | dd of=EXITINFO.BBS bs=1 seek=435 conv=notrunc 2>/dev/null");

  EXPECT_EQ(dir_.read("args"), "Joe\nCaller\n55\n*u\n");
  const std::string seen = dir_.read("seen.bbs");
  EXPECT_EQ(Le16At(seen, 387), 5);
  EXPECT_EQ(Le16At(seen, 435), 55);
  EXPECT_EQ(Le16At(seen, 449), 3);
  EXPECT_EQ(static_cast<uint8_t>(seen.at(475)), 255);

  EXPECT_EQ(state_.caller.minutes_left(), 100);
  EXPECT_EQ(state_.caller.page_count, 3);  // already this run's count
  EXPECT_NE(Row(25).find("100 Minutes Left"), std::string::npos) << Row(25);
  // The local screen comes back as the command found it.
  EXPECT_EQ(Row(1).substr(0, 40), kNotice);
  EXPECT_EQ(Row(2).find("Executing"), std::string::npos);
  EXPECT_EQ(TakeSent(), std::string(kNotice) + "\r\n");
  const std::string log = Log();
  EXPECT_EQ(log.substr(0, 12), "+ 09:05:07  ");
  EXPECT_EQ(log.substr(12), "Executing: printf '%s\\n' Joe Caller 55 *u >args; cp EXITINFO.BBS seen.bbs;"
                            " printf '\\144\\000' | dd of=EXITINFO.BBS bs=1 seek=435 conv=notrunc 2>/dev/null\r\n");
}

TEST_F(FunctionKeyTest, ParameterAskedOnBothSides) {
  const struct {
    std::string answer;
    std::string args;
  } cases[] = {
      // Outside quotes each word of the answer is an argument, as a name's.
      {"two words", "two\nwords\n"},
      {"", "*v\n"},  // an empty answer leaves the code as written
      {"$(touch MARK)", "$(touch\nMARK)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    line_.type(c.answer + "\r");  // the caller may answer it
    Press(2, "printf '%s\\n' *v >args");
    EXPECT_EQ(dir_.read("args"), c.args);
    EXPECT_EQ(TakeSent(), "Sam, give *V Parameter: " + c.answer + "\r\n" + kNotice + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("MARK")));
  }
}

TEST_F(FunctionKeyTest, FailingCommandIsLoggedAndTheChatGoesOn) {
  session_.line = "unfinished";
  Press(4, "/no/such/program *T");
  EXPECT_EQ(TakeSent(), std::string("\r\n") + kNotice + "\r\n");
  EXPECT_NE(Log().find("Executing: /no/such/program 50\r\n"), std::string::npos);
  EXPECT_EQ(session_.line, "");
}

}  // namespace
}  // namespace yakka
