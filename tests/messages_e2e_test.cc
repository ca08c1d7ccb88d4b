// The sysop reads what a caller left: a refused page with a typed message
// through the real door, then yakkamsg on the base that holds it beside
// the BBS's own messages; the base read back by a reader written from the
// file layout alone, and the export by Python's mailbox module.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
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

// Prints each record of the five files as the layout gives it, nothing
// taken from yakkamsg: "info LOW HIGH TOTAL b1 b2 b5", then per record
// "NUMBER BOARD ATTRIBUTE INDEX-NUMBER TO-INDEX|TEXT".
constexpr const char* kLayoutReader = R"(
import struct, sys
d = sys.argv[1] + '/'
info = open(d + 'MSGINFO.BBS', 'rb').read()
low, high, total = struct.unpack_from('<hhh', info, 0)
boards = struct.unpack_from('<200h', info, 6)
print('info', low, high, total, boards[0], boards[1], boards[4])
hdr = open(d + 'MSGHDR.BBS', 'rb').read()
idx = open(d + 'MSGIDX.BBS', 'rb').read()
toidx = open(d + 'MSGTOIDX.BBS', 'rb').read()
txt = open(d + 'MSGTXT.BBS', 'rb').read()
assert len(hdr) % 187 == 0 and len(idx) == len(hdr) // 187 * 3 and len(toidx) == len(hdr) // 187 * 36
for r in range(len(hdr) // 187):
    h = hdr[r * 187:(r + 1) * 187]
    number, start, blocks = struct.unpack_from('<h', h, 0)[0], struct.unpack_from('<h', h, 8)[0], struct.unpack_from('<h', h, 10)[0]
    text = b''.join(txt[b * 256 + 1:b * 256 + 1 + txt[b * 256]] for b in range(start, start + blocks))
    to = toidx[r * 36 + 1:r * 36 + 1 + toidx[r * 36]].decode('cp437')
    print(number, h[26], h[24], struct.unpack_from('<h', idx, r * 3)[0], to + '|' + text.decode('cp437').replace('\r\n', '/'))
)";

constexpr const char* kMailboxReader = R"(
import mailbox, sys
from email.header import decode_header, make_header
for m in mailbox.mbox(sys.argv[1]):
    print(str(make_header(decode_header(m['From']))) + '|' + str(make_header(decode_header(m['Subject']))) + '|' +
          m['Date'] + '|' + m.get_payload(decode=True).decode('utf-8').replace('\n', '/'))
)";

class MessagesE2eTest : public ::testing::Test {
 protected:
  MessagesE2eTest() : system_dir_(dir_.file("ra")), base_dir_(system_dir_ + "/msgbase") {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    auto two = [](int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); };
    // Page hours that leave out now: the refusal offers the message.
    host_.config.page_start = two((local.tm_hour + 2) % 24) + ":00";
    host_.config.page_end = two((local.tm_hour + 3) % 24) + ":00";
    host_.config.message_directory = base_dir_;
    host_.control_file = "MSGBOARD 5\r\n";
    host_.baud = 2400;
    host_.caller.attributes = 0;
    fs::create_directories(base_dir_);
    // Two of the BBS's own messages, on boards 1 and 2.
    WriteMessageBase(base_dir_, {{.board = 1, .text = "Welcome to all\r\n"}, {.board = 2, .text = "Second board\r\n"}});
    dir_.write("layout.py", kLayoutReader);
    dir_.write("read_mbox.py", kMailboxReader);
  }

  CommandResult Msg(const std::string& args) {
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && RA=" + ShellQuote(system_dir_) + " " +
                      ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " " + args + " 2>&1");
  }
  std::string Layout() { return RunCommand("python3 " + ShellQuote(dir_.file("layout.py")) + " " + ShellQuote(base_dir_)).out; }

  // A refused caller leaves a message with `subject` and the text lines.
  void LeaveMessage(const std::map<std::string, std::string>& env, const std::string& subject, const std::string& lines) {
    host_.write(system_dir_, dir_.file("node"));
    PtyCaller caller;
    auto door = StartDoor({.node_dir = dir_.file("node"), .system_dir = system_dir_, .line = caller.slave_path(), .env = env});
    ASSERT_TRUE(CallerSaw(caller, "Leave a message to Joe Sysop"));
    caller.send("y");
    ASSERT_TRUE(CallerSaw(caller, "Subject : "));
    caller.send(subject + "\r");
    ASSERT_TRUE(CallerSaw(caller, "01> "));
    caller.send(lines + "\r");
    ASSERT_TRUE(CallerSaw(caller, "uit : "));
    caller.send("S");
    ASSERT_TRUE(CallerSaw(caller, "Back to the BBS..."));
    ASSERT_TRUE(WaitUntil([&] { caller.received(std::chrono::milliseconds(20)); return !door->running(); }));
  }

  TempDir dir_;
  std::string system_dir_;
  std::string base_dir_;
  HostSystem host_;
};

TEST_F(MessagesE2eTest, MessageOfARefusedPageIsListedReadMarkedExportedAndDeleted) {
  const std::string alert_out = dir_.file("alert.txt");
  const std::string alert = "printf '%s|%s|%s|%s|%s' \"$YAKKA_NODE\" \"$YAKKA_CALLER\" \"$YAKKA_SUBJECT\" \"$YAKKA_MESSAGE\" "
                            "\"$YAKKA_BOARD\" > " + ShellQuote(alert_out);
  // CP437 from the BBS and the caller: ü, ß, ö (a subject takes ASCII).
  host_.caller.full_name = "Anna M\x81ller";
  LeaveMessage({{"YAKKA_MESSAGE_ALERT", alert}}, "Cafe $(touch PWNED)", "Gr\x81\xe1" "e aus K\x94ln\r>From here\r");
  const std::string before = Layout();

  // The alert got the values as data, the door did not wait for it.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(alert_out) && ReadFile(alert_out).find("|5") != std::string::npos; }));
  EXPECT_EQ(ReadFile(alert_out), "1|Anna Müller|Cafe $(touch PWNED)|3|5");
  EXPECT_FALSE(fs::exists(dir_.file("node/PWNED")));

  CommandResult listed = Msg("");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("    3     5 "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Anna Müller          Joe Sysop            Cafe $(touch PWNED) [new]"), std::string::npos)
      << listed.out;
  EXPECT_LT(listed.out.find("    1     1 "), listed.out.find("    3     5 ")) << "newest last";
  const CommandResult board5 = Msg("--board 5");
  EXPECT_EQ(board5.out.find("    1     1 "), std::string::npos) << board5.out;
  EXPECT_NE(Msg("--to 'joe sysop '").out.find("    3     5 "), std::string::npos);
  EXPECT_EQ(Msg("--to 'joe sysop '").out.find("    1     1 "), std::string::npos);

  const CommandResult read = Msg("read 3");
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_NE(read.out.find("From    : Anna Müller\nTo      : Joe Sysop (Private)\nSubject : Cafe $(touch PWNED)\n"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("\nGrüße aus Köln\n>From here\n\n--- YAKKA V3.10\n"), std::string::npos) << read.out;

  // On a terminal, through the sysop's pager.
  {
    TmuxSession terminal(ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " read 3",
                         {{"RA", system_dir_}, {"PAGER", "sed 's/^/paged: /'"}}, dir_.path());
    EXPECT_TRUE(terminal.wait_for("paged: Grüße aus Köln")) << terminal.screen_text();
    EXPECT_TRUE(terminal.wait_for("paged: Subject : Cafe $(touch PWNED)")) << terminal.screen_text();
  }

  EXPECT_EQ(Msg("mark 3").status, 0);
  EXPECT_NE(Msg("").out.find("[received]"), std::string::npos);
  EXPECT_EQ(Msg("--new").out.find("    3     5 "), std::string::npos);

  // The mbox, read back by a mail library: the same text, quoted From line
  // and all.
  ASSERT_EQ(Msg("export --board 5 > out.mbox").status, 0);
  const CommandResult mail = RunCommand("python3 " + ShellQuote(dir_.file("read_mbox.py")) + " " + ShellQuote(dir_.file("out.mbox")));
  ASSERT_EQ(mail.status, 0) << mail.out;
  EXPECT_EQ(mail.out.rfind("Anna Müller|Cafe $(touch PWNED)|", 0), 0u) << mail.out;
  EXPECT_NE(mail.out.find("|Grüße aus Köln/>>From here//--- YAKKA V3.10/\n"), std::string::npos) << mail.out;

  EXPECT_EQ(Msg("delete 3").status, 0);
  // Read from the layout: counters and each board's count, index -1 and
  // "* Deleted *" for the message, the BBS's two untouched.
  const std::string after = Layout();
  EXPECT_EQ(after,
            "info 1 3 2 1 1 0\n"
            "1 1 64 1 All|Welcome to all/\n"
            "2 2 64 2 All|Second board/\n"
            "3 5 25 -1 * Deleted *|Grüße aus Köln/>From here//--- YAKKA V3.10/\n")
      << "before the delete:\n" << before;
  EXPECT_EQ(before.substr(before.find('\n')), 
            "\n1 1 64 1 All|Welcome to all/\n2 2 64 2 All|Second board/\n"
            "3 5 8 3 Joe Sysop|Grüße aus Köln/>From here//--- YAKKA V3.10/\n");
  const CommandResult gone = Msg("read 3");
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.out, "yakkamsg: there is no message 3 (or it is deleted)\n");
  EXPECT_EQ(Msg("").out.find("    3     5 "), std::string::npos);
}

TEST_F(MessagesE2eTest, AFailingMessageAlertIsLoggedAndTheMessageKept) {
  LeaveMessage({{"YAKKA_MESSAGE_ALERT", "exit 3"}}, "Still here", "Kept\r");
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFile(system_dir_ + "/YAKKA.LOG").find("  Message alert failed: exit status 3\r\n") != std::string::npos;
  })) << ReadFile(system_dir_ + "/YAKKA.LOG");
  EXPECT_NE(Msg("").out.find("Still here [new]"), std::string::npos);
}

TEST_F(MessagesE2eTest, DamagedOrMissingBasesGiveClearErrors) {
  struct Case {
    const char* name;
    std::string env_and_args;
    int status;
    std::string says;
  };
  // A header whose text lies past MSGTXT.BBS's end, and a cut record.
  dir_.write("bad/MSGHDR.BBS", BuildMessageHeader(1, 40, {.from = "X", .text = ""}) + std::string(20, 'h'));
  dir_.write("bad/MSGTXT.BBS", std::string(256, ' '));
  const Case cases[] = {
      {"text past the end", "read 1 --base " + ShellQuote(dir_.file("bad")), 1,
       "yakkamsg: message 1 cannot be read: its text (blocks 40 to 40) lies past the end of MSGTXT.BBS (1 block)\n"},
      {"no such directory", "--base " + ShellQuote(dir_.file("nowhere")), 1, "(error 76)"},
      {"RA not set", "-u RA", 1, "yakkamsg: RA is not set"},
      {"bad command", "read x", 2, "yakkamsg: read needs a message number from 1 to 32767\nusage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string env = c.env_and_args.rfind("-u", 0) == 0 ? "env -u RA " : "";
    const std::string args = env.empty() ? c.env_and_args : "";
    const CommandResult r = RunCommand("cd " + ShellQuote(dir_.path()) + " && " + (env.empty() ? "RA=" + ShellQuote(system_dir_) + " " : env) +
                                       ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " " + args + " 2>&1");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  const CommandResult listed = Msg("--base " + ShellQuote(dir_.file("bad")));
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("[damaged]"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("yakkamsg: warning: MSGHDR.BBS ends with 20 bytes of a cut-short record, left out\n"
                            "yakkamsg: warning: message 1: its text (blocks 40 to 40) lies past the end of MSGTXT.BBS (1 block)\n"),
            std::string::npos) << listed.out;
}

}  // namespace
}  // namespace yakka::test
