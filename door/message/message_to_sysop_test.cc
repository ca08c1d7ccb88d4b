#include "door/message/message_to_sysop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "door/message/external_editor.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

class MessageToSysopTest : public test::TerminalFixture<> {
 protected:
  MessageToSysopTest() {
    fs::create_directories(dir_.file("msgbase"));
    state_.caller.full_name = "Joe Caller";
    state_.bbs.sysop_name = "Sam Sysop";
    state_.bbs.message_directory = dir_.file("msgbase") + "/";
    state_.settings.log_file = dir_.file("YAKKA.LOG");
    state_.settings.message_board = 7;
    state_.run.reason = "Need help";
    state_.run.baud = 2400;
    state_.run.port = 2;
    state_.caller.time_total = 50;
    state_.caller.minutes_used = 8;
  }

  void Leave(const std::string& keys) {
    line_.type(keys);
    MessageRequest request = MessageRequestFor(state_);
    request.message_file = dir_.file("MSGTMP");
    LeaveMessageToSysop(*terminal_, request);
    EXPECT_TRUE(line_.incoming.empty()) << "stopped before the script's end";
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  // The subject field of the first header: length byte, then the text.
  std::string StoredSubject() const {
    const std::string header = dir_.read("msgbase/MSGHDR.BBS");
    if (header.size() < 187) return "";
    return header.substr(115, static_cast<unsigned char>(header[114]));
  }
  void WriteScript(const std::string& name, const std::string& body) const {
    dir_.write(name, "#!/bin/sh\n" + body);
    chmod(dir_.file(name).c_str(), 0755);
  }

};

TEST_F(MessageToSysopTest, RequestTakesTheRunsValues) {
  const MessageRequest request = MessageRequestFor(state_);
  EXPECT_EQ(request.message_file, "MSGTMP");
  EXPECT_EQ(request.from, "Joe Caller");
  EXPECT_EQ(request.to, "Sam Sysop");
  EXPECT_EQ(request.subject, "Need help");
  EXPECT_EQ(request.board, 7);
  EXPECT_EQ(request.closing_line, "--- YAKKA V3.10");
}

TEST_F(MessageToSysopTest, HeaderProposesTheReasonAndSavesWithTheEditedSubject) {
  Leave("\b\b\b\bquickly\rHi there\r\rS");
  EXPECT_TRUE(line_.sent.starts_with(
      "\fFrom    : Joe Caller\r\nTo      : Sam Sysop (Private)\r\nSubject : Need help"
      "\b \b\b \b\b \b\b \bquickly\r\n"))
      << line_.sent;
  EXPECT_NE(line_.sent.find("(Q)uit : \r\n\r\nOne moment please, Saving message...\r\n"),
            std::string::npos);
  EXPECT_EQ(StoredSubject(), "Need quickly");
  EXPECT_EQ(dir_.read("msgbase/MSGTXT.BBS").substr(0, 30),
            std::string(1, 29) + "Hi there\r\n\r\n--- YAKKA V3.10\r\n");
  EXPECT_FALSE(Exists("MSGTMP"));
  EXPECT_NE(dir_.read("YAKKA.LOG").find("Subject of message: Need quickly"), std::string::npos);
}

TEST_F(MessageToSysopTest, AnEmptySubjectWritesNothing) {
  for (const char* keys : {"\b\b\b\b\b\b\b\b\b\r", "\b\b\b\b\b\b\b\b\b   \r"}) {
    Leave(keys);
    EXPECT_FALSE(Exists("MSGTMP"));
    EXPECT_FALSE(Exists("YAKKA.LOG"));
    EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
    EXPECT_EQ(line_.sent.find("Enter a empty-line"), std::string::npos);
  }
}

TEST_F(MessageToSysopTest, QuitLeavesTheTextAndWritesNothing) {
  Leave("\rkeep me\r\rQ");
  EXPECT_EQ(dir_.read("MSGTMP"), "keep me\r\n");
  EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
  EXPECT_EQ(line_.sent.find("Saving"), std::string::npos);
}

TEST_F(MessageToSysopTest, ExternalEditorCommandLine) {
  EXPECT_EQ(ExternalEditorCommand("/bbs/FSE.SH", 2, 38400, 42), "'/bbs/FSE.SH' 2 38400 42 300");
  EXPECT_EQ(ExternalEditorCommand("/bbs/it's;x", 1, 0, -3), "'/bbs/it'\\''s;x' 1 0 -3 300");
}

TEST_F(MessageToSysopTest, TheFullScreenEditorWritesTheMessage) {
  state_.caller.full_screen_editor = true;
  WriteScript("fse.sh", "printf 'args %s\\r\\n' \"$*\" > " + dir_.file("MSGTMP") + "\n");
  state_.bbs.external_editor = dir_.file("fse.sh");
  dir_.write("MSGTMP", "an old message");
  Leave("\r");
  EXPECT_NE(line_.sent.find("Need help\r\n\r\nOne moment, starting up full-screen-editor...\r\n"),
            std::string::npos);
  EXPECT_EQ(dir_.read("msgbase/MSGTXT.BBS").substr(0, 40),
            std::string(1, 39) + "args 2 2400 42 300\r\n\r\n--- YAKKA V3.10\r\n");
  const std::string log = dir_.read("YAKKA.LOG");
  EXPECT_NE(log.find("Started up " + dir_.file("fse.sh")), std::string::npos);
  EXPECT_NE(log.find("Joe Caller has left a message for Sam Sysop"), std::string::npos);
}

TEST_F(MessageToSysopTest, NoFileFromTheEditorSavesNothing) {
  state_.caller.full_screen_editor = true;
  WriteScript("fse.sh", "exit 0\n");
  state_.bbs.external_editor = dir_.file("FSE.SH");  // CONFIG.RA's upper case
  dir_.write("MSGTMP", "an old message");
  Leave("\r");
  EXPECT_FALSE(Exists("MSGTMP")) << "the old text is gone before the editor starts";
  EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
  EXPECT_NE(dir_.read("YAKKA.LOG").find("Started up "), std::string::npos);
}

}  // namespace
}  // namespace yakka
