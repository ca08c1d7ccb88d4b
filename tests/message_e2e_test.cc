// A caller refused outside the page hours leaves a message to the sysop:
// the real door in tmux for the sysop, the caller on a pty, the message
// base checked byte by byte afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kClosing = "\r\n--- YAKKA V3.10\r\n";

std::string TwoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

struct tm LocalNow() {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return local;
}

std::string Le16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)}; }

// A length byte, the text, spaces to the field's size.
std::string Field(const std::string& text, size_t size) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(size, ' ');
  return field;
}

struct Door {
  std::unique_ptr<PtyCaller> caller;
  std::unique_ptr<TmuxSession> sysop;
};

class MessageE2eTest : public ::testing::Test {
 protected:
  MessageE2eTest() : system_dir_(dir_.file("ra")), base_dir_(system_dir_ + "/msgbase") {
    // A page window that excludes now: the page is not allowed and the
    // not-allowed outcome offers the message.
    const int hour = LocalNow().tm_hour;
    host_.config.page_start = TwoDigits((hour + 2) % 24) + ":00";
    host_.config.page_end = TwoDigits((hour + 3) % 24) + ":00";
    host_.config.message_directory = base_dir_;
    host_.control_file = "MSGBOARD 5\r\n";
    host_.baud = 2400;
    host_.caller.attributes = 0;  // plain text, so the caller's screen reads as typed
    fs::create_directories(base_dir_);
  }

  Door Start(const std::string& node) {
    host_.write(system_dir_, dir_.file(node));
    Door door;
    door.caller = std::make_unique<PtyCaller>();
    door.sysop = StartDoor({.node_dir = dir_.file(node), .system_dir = system_dir_, .line = door.caller->slave_path()});
    return door;
  }

  // From the offer to the subject, which the caller then types.
  void ToSubject(Door& door) {
    ASSERT_TRUE(door.caller->wait_for("Leave a message to Joe Sysop")) << door.caller->received();
    door.caller->send("y");
    ASSERT_TRUE(door.caller->wait_for("Subject : ")) << door.caller->received();
  }
  void Type(Door& door, const std::string& keys, const std::string& then) {
    door.caller->send(keys);
    ASSERT_TRUE(door.caller->wait_for(then)) << "waiting for " << then << " in\n" << door.caller->received();
  }
  void ExpectEnded(Door& door) {
    ASSERT_TRUE(door.caller->wait_for("Back to the BBS...")) << door.caller->received();
    // The shell around the door reports its exit status; tmux may scroll
    // a dead pane's screen, so the history is read too.
    std::string screen;
    WaitUntil(
        [&] {
          screen = door.sysop->tmux("capture-pane -p -S - -t 0");
          return screen.find("door ended: ") != std::string::npos;
        },
        10s, 30ms);
    EXPECT_NE(screen.find("door ended: 0"), std::string::npos) << screen;
  }
  std::string Base(const std::string& name) const { return dir_.read("ra/msgbase/" + name); }
  std::string Log() const { return dir_.exists("ra/YAKKA.LOG") ? dir_.read("ra/YAKKA.LOG") : ""; }

  // The header the door should write, all but its time and date.
  static std::string ExpectedHeader(int number, int first_block, int blocks, const std::string& from,
                                    const std::string& subject) {
    std::string h = Le16(number) + std::string(6, '\0') + Le16(first_block) + Le16(blocks) +
                    std::string(12, '\0') + '\x08' + '\0' + '\x05';
    h += std::string(15, '?');  // time and date, checked apart
    h += Field("Joe Sysop", 36) + Field(from, 36) + Field(subject, 73);
    return h;
  }
  // Time "hh:mm" and date "mm-dd-yy" at offsets 27 and 33 of a header.
  static void ExpectWrittenNow(const std::string& header, const struct tm& before) {
    ASSERT_EQ(header.size(), 187u);
    EXPECT_EQ(header[27], 5);
    EXPECT_EQ(header[30], ':');
    EXPECT_EQ(header[33], 8);
    const struct tm after = LocalNow();
    const std::string date = header.substr(34, 8);
    auto date_of = [](const struct tm& t) {
      return TwoDigits(t.tm_mon + 1) + "-" + TwoDigits(t.tm_mday) + "-" + TwoDigits(t.tm_year % 100);
    };
    EXPECT_TRUE(date == date_of(before) || date == date_of(after)) << date;
  }
  static void ExpectHeader(const std::string& actual, const std::string& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.substr(0, 27), expected.substr(0, 27));
    EXPECT_EQ(actual.substr(42), expected.substr(42));
  }

  TempDir dir_;
  std::string system_dir_;
  std::string base_dir_;
  HostSystem host_;
};

TEST_F(MessageE2eTest, LineEditorMessageWithWrapListAndDeleteIsStored) {
  // A base with messages in it: the new one goes after them, the index
  // records at the header's record number whatever their files' lengths.
  std::string info = Le16(0x1234) + Le16(41) + Le16(17) + std::string(400, '\xAB');
  dir_.write("ra/msgbase/MSGINFO.BBS", info);
  dir_.write("ra/msgbase/MSGTXT.BBS", std::string(1000, 'T'));  // 3 records and a partial one
  dir_.write("ra/msgbase/MSGHDR.BBS", std::string(2 * 187, 'H'));
  dir_.write("ra/msgbase/MSGIDX.BBS", std::string(5 * 3, 'I'));
  dir_.write("ra/msgbase/MSGTOIDX.BBS", std::string(36, 'O'));
  const struct tm before = LocalNow();

  Door door = Start("node");
  ToSubject(door);
  ASSERT_TRUE(door.sysop->wait_for("From    : Anna Caller")) << door.sysop->screen_text();
  Type(door, "Files area\r", "01> ");
  Type(door, "Hello Joe,\r", "02> ");
  // The 71st character breaks the line after its last blank; the word
  // carried over shows after the next prompt.
  Type(door, "Please call me back tonight, I have a question about the new files area", "03> area");
  Type(door, " section.\r", "04> ");
  Type(door, "delete me\r", "05> ");
  Type(door, "Bye.\r", "06> ");
  Type(door, "\r", "uit : ");
  door.caller->clear_received();
  Type(door, "L", "05> Bye.");
  EXPECT_NE(door.caller->received().find("03> area section."), std::string::npos);
  Type(door, "D", "delete: ");
  Type(door, "4\r", "Line deleted...");
  Type(door, "S", "Saving message...");
  ExpectEnded(door);

  const std::string text = "Hello Joe,\r\nPlease call me back tonight, I have a question about the new files\r\n"
                           "area section.\r\nBye.\r\n" + std::string(kClosing);
  // Record 4 of MSGTXT.BBS (0-based 3) replaces the partial record.
  const std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(txt.size(), 4u * 256);
  EXPECT_EQ(txt.substr(0, 768), std::string(768, 'T'));
  std::string block(1, static_cast<char>(text.size()));
  block += text;
  block.resize(256, ' ');
  EXPECT_EQ(txt.substr(768), block);

  const std::string hdr = Base("MSGHDR.BBS");
  ASSERT_EQ(hdr.size(), 3u * 187);
  EXPECT_EQ(hdr.substr(0, 374), std::string(374, 'H'));
  ExpectHeader(hdr.substr(374), ExpectedHeader(42, 3, 1, "Anna Caller", "Files area"));
  ExpectWrittenNow(hdr.substr(374), before);

  const std::string idx = Base("MSGIDX.BBS");
  EXPECT_EQ(idx, std::string(6, 'I') + Le16(42) + '\x05' + std::string(6, 'I'));
  const std::string to_idx = Base("MSGTOIDX.BBS");
  ASSERT_EQ(to_idx.size(), 3u * 36);
  EXPECT_EQ(to_idx.substr(0, 36), std::string(36, 'O'));
  EXPECT_EQ(to_idx.substr(72), Field("Joe Sysop", 36));

  info.replace(2, 4, Le16(42) + Le16(18));
  EXPECT_EQ(Base("MSGINFO.BBS"), info);
  EXPECT_FALSE(dir_.exists("node/MSGTMP"));
  EXPECT_FALSE(dir_.exists("node/$TMP$.MSG"));
  const std::string log = Log();
  EXPECT_NE(log.find("  Anna Caller has left a message for Joe Sysop\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  Subject of message: Files area\r\n"), std::string::npos) << log;
}

TEST_F(MessageE2eTest, QuitAndEmptySubjectWriteNothing) {
  {
    Door door = Start("node");
    ToSubject(door);
    Type(door, "Never mind\r", "01> ");
    Type(door, "first thoughts\r", "02> ");
    Type(door, "\x1b", "uit : ");
    Type(door, "q", "Back to the BBS...");
    ExpectEnded(door);
    EXPECT_EQ(dir_.read("node/MSGTMP"), "first thoughts\r\n");
  }
  {
    Door door = Start("node2");
    ToSubject(door);
    Type(door, "   \r", "Back to the BBS...");
    ExpectEnded(door);
    EXPECT_FALSE(dir_.exists("node2/MSGTMP"));
  }
  EXPECT_TRUE(fs::is_empty(base_dir_));
  EXPECT_EQ(Log().find("has left a message"), std::string::npos) << Log();
}

TEST_F(MessageE2eTest, FullScreenEditorWritesTheMessageFile) {
  // The editor gets the port, baud rate, minutes left and 300, and leaves
  // its text in MSGTMP of the node directory.
  dir_.write("ra/fse.sh", "#!/bin/sh\nprintf 'Written in the editor\\r\\nargs: %s\\r\\n' \"$*\" > MSGTMP\n");
  chmod(dir_.file("ra/fse.sh").c_str(), 0755);
  host_.config.external_editor = system_dir_ + "/fse.sh";
  host_.caller.attributes = 8 | 64;
  dir_.write("node/MSGTMP", "left over from an earlier call\r\n");

  Door door = Start("node");
  ToSubject(door);
  Type(door, "From the editor\r", "starting up full-screen-editor...");
  ExpectEnded(door);

  const std::string text = "Written in the editor\r\nargs: 1 2400 40 300\r\n" + std::string(kClosing);
  std::string block(1, static_cast<char>(text.size()));
  block += text;
  block.resize(256, ' ');
  EXPECT_EQ(Base("MSGTXT.BBS"), block);
  const std::string hdr = Base("MSGHDR.BBS");
  ExpectHeader(hdr, ExpectedHeader(1, 0, 1, "Anna Caller", "From the editor"));
  EXPECT_EQ(Base("MSGIDX.BBS"), Le16(1) + '\x05');
  EXPECT_EQ(Base("MSGINFO.BBS"), Le16(0) + Le16(1) + Le16(1) + std::string(400, '\0'));
  EXPECT_FALSE(dir_.exists("node/MSGTMP"));
  // CONFIG.RA's name as the door keeps it: upper case.
  std::string editor = system_dir_ + "/FSE.SH";
  for (char& c : editor) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(Log().find("  Started up " + editor + "\r\n"), std::string::npos) << Log();
}

// The caller hangs up while the editor runs: the door notices as soon as
// the editor returns and ends with "Carrier lost", with nothing stored,
// logged or written back.
TEST_F(MessageE2eTest, HangUpDuringTheEditorIsCarrierLost) {
  const std::string go_on = dir_.file("go-on");
  dir_.write("ra/fse.sh", "#!/bin/sh\nprintf 'Written\\r\\n' > MSGTMP\n: > editing\n"
                          "while [ ! -e " + ShellQuote(go_on) + " ]; do sleep 0.05; done\n");
  chmod(dir_.file("ra/fse.sh").c_str(), 0755);
  host_.config.external_editor = system_dir_ + "/fse.sh";
  host_.caller.attributes = 8 | 64;

  Door door = Start("node");
  const std::string exit_info = dir_.read("node/EXITINFO.BBS");
  ToSubject(door);
  Type(door, "Gone\r", "starting up full-screen-editor...");
  for (auto until = std::chrono::steady_clock::now() + 10s;
       !dir_.exists("node/editing") && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(dir_.exists("node/editing"));
  door.caller->hang_up();
  dir_.write("go-on", "");
  std::string screen;
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    screen = door.sysop->tmux("capture-pane -p -S - -t 0");
    if (screen.find("door ended: ") != std::string::npos) break;
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_NE(screen.find("Carrier lost\ndoor ended: 0"), std::string::npos) << screen;
  EXPECT_EQ(Base("MSGTXT.BBS"), "");
  EXPECT_EQ(Log().find("has left a message"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("YAKKA Finished"), std::string::npos) << Log();
  EXPECT_EQ(dir_.read("node/EXITINFO.BBS"), exit_info);
}

TEST_F(MessageE2eTest, TwoDoorsSavingAtOnceGetTwoNumbers) {
  Door first = Start("node1");
  ToSubject(first);  // past start-up before the host files are written again
  host_.caller.full_name = "Bert Caller";
  Door second = Start("node2");
  ToSubject(second);
  const std::string first_text = std::string(200, 'a') + "\r";  // wraps into a second line
  Type(first, "From node 1\r", "01> ");
  Type(first, first_text, "02> ");
  Type(second, "From node 2\r", "01> ");
  Type(second, "Short one.\r", "02> ");
  Type(first, "\r", "uit : ");
  Type(second, "\r", "uit : ");
  first.caller->send("S");
  second.caller->send("S");
  ExpectEnded(first);
  ExpectEnded(second);

  ASSERT_EQ(Base("MSGINFO.BBS").substr(0, 6), Le16(0) + Le16(2) + Le16(2));
  const std::string hdr = Base("MSGHDR.BBS");
  const std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(hdr.size(), 2u * 187);
  const std::string idx = Base("MSGIDX.BBS");
  ASSERT_EQ(idx.size(), 6u);
  std::map<std::string, std::string> text_by_sender;
  for (int record = 0; record < 2; ++record) {
    const std::string h = hdr.substr(static_cast<size_t>(record) * 187, 187);
    EXPECT_EQ(Le16At(h, 0), record + 1) << "numbered in the order of their records";
    EXPECT_EQ(idx.substr(static_cast<size_t>(record) * 3, 3), Le16(record + 1) + '\x05');
    const int first_block = Le16At(h, 8);
    const int blocks = Le16At(h, 10);
    std::string text;
    for (int b = first_block; b < first_block + blocks; ++b) {
      const std::string r = txt.substr(static_cast<size_t>(b) * 256, 256);
      text += r.substr(1, static_cast<unsigned char>(r[0]));
    }
    text_by_sender[h.substr(79, static_cast<unsigned char>(h[78]))] = text;
  }
  EXPECT_EQ(text_by_sender["Anna Caller"],
            std::string(70, 'a') + "\r\n" + std::string(70, 'a') + "\r\n" + std::string(60, 'a') + "\r\n" + kClosing);
  EXPECT_EQ(text_by_sender["Bert Caller"], "Short one.\r\n" + std::string(kClosing));
  EXPECT_EQ(txt.size(), 2u * 256);
}

}  // namespace
}  // namespace yakka::test
