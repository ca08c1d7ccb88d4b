// A caller refused outside the page hours leaves a message to the sysop:
// the real door in tmux for the sysop, the caller on a pty, the message
// base checked byte by byte afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/message_base_reader.h"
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

  Door Start(const std::string& node, const std::vector<std::string>& wrapper = {}) {
    host_.write(system_dir_, dir_.file(node));
    Door door;
    door.caller = std::make_unique<PtyCaller>();
    // The leak check of a sanitizer build cannot run under ptrace.
    std::map<std::string, std::string> env;
    const char* asan = getenv("ASAN_OPTIONS");
    if (!wrapper.empty()) env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    door.sysop = StartDoor({.node_dir = dir_.file(node),
                            .system_dir = system_dir_,
                            .line = door.caller->slave_path(),
                            .wrapper = wrapper,
                            .env = env});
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
    EXPECT_EQ(EndStatus(door), "0");
  }
  // The shell around the door reports its exit status; tmux may scroll a
  // dead pane's screen, so the history is read too.
  static std::string EndStatus(Door& door) {
    std::string screen;
    WaitUntil(
        [&] {
          screen = door.sysop->tmux("capture-pane -p -S - -t 0");
          return screen.find("door ended: ") != std::string::npos;
        },
        20s, 30ms);
    const size_t at = screen.find("door ended: ");
    if (at == std::string::npos) return "not ended:\n" + screen;
    return screen.substr(at + 12, screen.find('\n', at) - at - 12);
  }
  // A message of `lines` typed in the line editor and saved.
  void LeaveMessage(Door& door, const std::string& subject, const std::vector<std::string>& lines) {
    ToSubject(door);
    Type(door, subject + "\r", "01> ");
    for (size_t i = 0; i < lines.size(); ++i) Type(door, lines[i] + "\r", "0" + std::to_string(i + 2) + "> ");
    Type(door, "\r", "uit : ");
    Type(door, "S", "Saving message...");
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
  const std::string headers = Le16(40) + std::string(185, 'H') + Le16(41) + std::string(185, 'H');
  dir_.write("ra/msgbase/MSGHDR.BBS", headers);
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
  EXPECT_EQ(hdr.substr(0, 374), headers);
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

// Backspace as today's terminals send it erases in the subject and the
// text alike. Escape opens the editor's menu, so the Delete key's sequence
// erases in the subject only.
TEST_F(MessageE2eTest, EveryBackspaceEncodingErasesInTheSubjectAndTheText) {
  const struct {
    const char* name;
    std::string erase;
    bool in_text;
  } cases[] = {{"BS", "\b", true}, {"DEL", "\x7f", true}, {"Delete", "\x1b[3~", false}};
  std::map<std::string, std::string> expected;
  int node = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Door door = Start("node" + std::to_string(++node));
    ToSubject(door);
    Type(door, "Kex" + c.erase + "ys " + c.name + "\r", "01> ");
    Type(door, c.in_text ? "Hel" + c.erase + "llo\r" : "Hello\r", "02> ");
    Type(door, "\r", "uit : ");
    Type(door, "S", "Saving message...");
    ExpectEnded(door);
    expected[std::string("Keys ") + c.name] = "Hello\r\n" + std::string(kClosing);
  }
  const MessageBase base = ReadMessageBase(base_dir_ + "/");
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  std::map<std::string, std::string> found;
  for (const BaseMessage& m : base.messages) found[m.subject] = m.text;
  EXPECT_EQ(found, expected);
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
// the editor returns and ends with "Carrier lost", with nothing stored or
// written back; what the editor left is kept as cut off.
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
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(system_dir_))
    if (entry.path().filename().string().starts_with("YAKKA-UNSENT-")) kept.push_back(entry.path().string());
  ASSERT_EQ(kept.size(), 1u) << Log();
  const std::string text = ReadFile(kept[0]);
  EXPECT_NE(text.find("\r\nCut off : Carrier lost\r\n\r\nWritten\r\n"), std::string::npos) << text;
  EXPECT_FALSE(dir_.exists("node/MSGTMP"));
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

// The base's directory is gone: the caller sees the error as for any
// failure, and what they typed is in a file of its own in the system
// directory, which the log names.
TEST_F(MessageE2eTest, AMessageTheBaseDoesNotTakeIsKeptInTheSystemDirectory) {
  host_.config.message_directory = dir_.file("ra/gone");
  Door door = Start("node");
  LeaveMessage(door, "Still there?", {"Hello Joe,", "do not lose this."});
  EXPECT_EQ(EndStatus(door), "0");
  EXPECT_NE(door.sysop->tmux("capture-pane -p -S - -t 0").find("Error 76 has occurred, returning to system..."),
            std::string::npos);

  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(system_dir_)) {
    if (entry.path().filename().string().starts_with("YAKKA-UNSENT-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  const std::string text = dir_.read("ra/" + kept[0].filename().string());
  EXPECT_TRUE(text.starts_with("From    : Anna Caller\r\nTo      : Joe Sysop\r\nSubject : Still there?\r\n"
                               "Board   : 5\r\nWritten : "))
      << text;
  EXPECT_TRUE(text.ends_with("\r\n\r\nHello Joe,\r\ndo not lose this.\r\n")) << text;
  EXPECT_NE(Log().find("  Message not stored, kept in " + kept[0].string() + "\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(dir_.file("ra/gone")));
  EXPECT_FALSE(dir_.exists("node/MSGTMP")) << "the text is in one place";
}

// The door killed (SIGKILL, by strace's fault injection) on entering each
// record write of a store in turn, the message cut off after its header
// deleted or marked by yakkamsg, and a message stored after each kill:
// the base, read from its record layout, has every message whole under a
// number of its own, with index records that match and a count that is
// right.
TEST_F(MessageE2eTest, DoorKilledAtEachWriteOfAStoreLeavesEveryMessageWhole) {
  ASSERT_EQ(system("strace -V >/dev/null 2>&1"), 0) << "strace is needed (scripts/setup.sh installs it)";
  const std::string trace = dir_.file("trace");
  {
    // The first door makes the page records; the runs traced below come
    // later, and make the same writes before their store each time.
    Door door = Start("node");
    ASSERT_TRUE(door.caller->wait_for("Leave a message to Joe Sysop")) << door.caller->received();
    door.caller->send("n");
    ExpectEnded(door);
  }
  {
    Door door = Start("node", {"strace", "-f", "-qq", "-y", "-e", "trace=pwrite64", "-o", trace});
    LeaveMessage(door, "First", {"the first message"});
    ExpectEnded(door);
  }
  // Which of the door's pwrite64 calls are the store's.
  std::vector<int> store_writes;
  std::vector<std::string> written;
  {
    std::istringstream lines(dir_.read("trace"));
    int nth = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("pwrite64(") == std::string::npos) continue;
      ++nth;
      const size_t at = line.find("/msgbase/");
      if (at == std::string::npos) continue;
      store_writes.push_back(nth);
      written.push_back(line.substr(at + 9, line.find('>', at) - at - 9));
    }
  }
  ASSERT_EQ(written, (std::vector<std::string>{"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGINFO.BBS",
                                               "MSGIDX.BBS", "MSGTOIDX.BBS"}));

  std::map<std::string, std::string> expected_text = {{"First", "the first message\r\n" + std::string(kClosing)}};
  std::vector<std::string> maybe_lost;
  for (size_t k = 0; k < store_writes.size(); ++k) {
    const std::string at_write = std::to_string(k + 1) + " " + written[k];
    const std::string killed = "Killed at " + at_write;
    SCOPED_TRACE(killed);
    {
      Door door = Start("node", {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                                 "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(store_writes[k])});
      LeaveMessage(door, killed, {"cut off at " + at_write});
      EXPECT_EQ(EndStatus(door), "137");
    }
    // Killed before its header, the message is not in the base; after it,
    // it is there whole.
    if (k >= 3) expected_text[killed] = "cut off at " + at_write + "\r\n" + kClosing;
    // Killed before its count or its index records, the message is then
    // deleted or read by the sysop: yakkamsg completes the store first.
    if (k == 3 || k == 4) {
      const int number = ReadMessageBase(base_dir_ + "/").messages.back().number;
      const std::string command = std::string(k == 3 ? "delete " : "mark ") + std::to_string(number);
      const CommandResult r = RunCommand("RA=" + ShellQuote(system_dir_) + " " +
                                         ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " " + command +
                                         " 2>&1");
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, "Message " + std::to_string(number) + (k == 3 ? " is deleted.\n" : " is marked received.\n"));
    }
    const std::string next = "Next after " + at_write;
    Door door = Start("node");
    LeaveMessage(door, next, {"stored after the kill"});
    ExpectEnded(door);
    expected_text[next] = "stored after the kill\r\n" + std::string(kClosing);
  }

  const MessageBase base = ReadMessageBase(base_dir_ + "/");
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  std::map<std::string, std::string> found;
  for (const BaseMessage& m : base.messages) {
    EXPECT_EQ(found.count(m.subject), 0u) << m.subject;
    found[m.subject] = m.text;
  }
  EXPECT_EQ(found, expected_text);
  EXPECT_EQ(found.size(), 10u);
  EXPECT_EQ(base.highest, base.messages.back().number);
}

}  // namespace
}  // namespace yakka::test
