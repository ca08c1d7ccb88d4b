// The sysop reads what a caller left: a refused page with a typed message
// through the real door, then yakkamsg on the base that holds it beside
// the BBS's own messages; the base read back by a reader written from the
// file layout alone, and the export by Python's mailbox module.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

std::string Field(const std::string& text, size_t size) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(size, ' ');
  return field;
}

// A message as the BBS writes one: reply links and net fields set.
std::string BbsHeader(int number, int first_block, int board, const std::string& to, const std::string& from) {
  std::string h = Le16(number) + Le16(0) + Le16(7) + Le16(2) + Le16(first_block) + Le16(1) + std::string(12, '\x11');
  h += '\x40';  // local
  h += '\0';
  h += static_cast<char>(board);
  h += Field("09:30", 6) + Field("12-01-26", 9) + Field(to, 36) + Field(from, 36) + Field("Board news", 73);
  return h;
}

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
    std::string info = Le16(1) + Le16(2) + Le16(2) + Le16(1) + Le16(1) + std::string(396, '\0');
    dir_.write("ra/msgbase/MSGINFO.BBS", info);
    std::string text = Field("Welcome to all\r\n", 256) + Field("Second board\r\n", 256);
    dir_.write("ra/msgbase/MSGTXT.BBS", text);
    dir_.write("ra/msgbase/MSGHDR.BBS", BbsHeader(1, 0, 1, "All", "Joe Sysop") + BbsHeader(2, 1, 2, "All", "Joe Sysop"));
    dir_.write("ra/msgbase/MSGIDX.BBS", Le16(1) + '\x01' + Le16(2) + '\x02');
    dir_.write("ra/msgbase/MSGTOIDX.BBS", Field("All", 36) + Field("All", 36));
    // Closed to others, as the guide's installation leaves a base.
    for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"})
      fs::permissions(dir_.file("ra/msgbase/") + name, fs::perms::owner_read | fs::perms::owner_write);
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
  EXPECT_EQ(mail.out.rfind("Anna Müller <Anna.M_ller@yakka.invalid>|Cafe $(touch PWNED)|", 0), 0u) << mail.out;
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

// A base or log any account may read is named once on standard error; the
// command still does its work.
TEST_F(MessagesE2eTest, FilesAnyoneMayReadAreWarnedOfOnce) {
  host_.write(system_dir_, dir_.file("node"));
  fs::permissions(dir_.file("ra/msgbase/MSGHDR.BBS"), fs::perms::others_read, fs::perm_options::add);
  const CommandResult list = RunCommand("cd " + ShellQuote(dir_.path()) + " && RA=" + ShellQuote(system_dir_) + " " +
                                        ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " 2>&1 >/dev/null");
  EXPECT_EQ(list.out, "yakkamsg: warning: any account of this machine may read " + base_dir_ +
                          "/MSGHDR.BBS (chmod o-rwx)\n");
  EXPECT_EQ(list.status, 0);
  dir_.write("ra/YAKKA.LOG", "+ 10:00:00  Anna Caller detected in YAKKA\r\n");
  fs::permissions(dir_.file("ra/YAKKA.LOG"), fs::perms(0644));
  const CommandResult history = Msg("--history");
  EXPECT_NE(history.out.find("yakkamsg: warning: any account of this machine may read " + system_dir_ +
                             "/YAKKA.LOG (chmod o-rwx)\n"),
            std::string::npos)
      << history.out;
  fs::permissions(dir_.file("ra/YAKKA.LOG"), fs::perms(0640));
  EXPECT_EQ(Msg("--history").out.find("warning"), std::string::npos);
}

// yakkamsg killed (SIGKILL, by strace's fault injection) on entering each
// record write of a delete or a mark in turn, then the same command again:
// it says it finished what was cut off, and the base, read from its record
// layout, is byte for byte what one whole run leaves, with indexes and
// counts that agree with the headers.
TEST_F(MessagesE2eTest, DeleteOrMarkKilledAtEachWriteIsFinishedByTheNextRun) {
  ASSERT_EQ(system("strace -V >/dev/null 2>&1"), 0) << "strace is needed (scripts/setup.sh installs it)";
  host_.write(system_dir_, dir_.file("node"));
  const std::vector<std::string> names = {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"};
  const auto files = [&] {
    std::map<std::string, std::string> all;
    for (const std::string& name : names) all[name] = ReadFile(base_dir_ + "/" + name);
    return all;
  };
  const std::map<std::string, std::string> fixture = files();
  const auto restore = [&] {
    for (const auto& [name, bytes] : fixture) dir_.write("ra/msgbase/" + name, bytes);
  };
  // The command's output and exit status (137 when killed), run under
  // `strace_args` when given.
  const auto run = [&](const std::string& strace_args, const std::string& command) {
    // The leak check of a sanitizer build cannot run under ptrace.
    const std::string strace = strace_args.empty() ? ""
                                                   : "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq " +
                                                         strace_args + " ";
    return RunCommand("cd " + ShellQuote(dir_.path()) + " && RA=" + ShellQuote(system_dir_) + " " + strace +
                      ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkamsg") + " " + command +
                      " > out.txt 2>&1; echo $?; cat out.txt");
  };
  struct Case {
    std::string command;
    std::vector<std::string> writes;
    std::string done, finished;
  } cases[] = {
      {"delete 2", {"MSGHDR.BBS", "MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"}, "Message 2 is deleted.\n",
       "Message 2 was deleted; the delete that was cut off is finished now.\n"},
      {"mark 1", {"MSGHDR.BBS", "MSGTOIDX.BBS"}, "Message 1 is marked received.\n",
       "Message 1 was marked received; the mark that was cut off is finished now.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    restore();
    // Every pwrite64 of a whole run, by file.
    EXPECT_EQ(run("-y -e trace=pwrite64 -o " + ShellQuote(dir_.file("trace")), c.command).out, "0\n" + c.done);
    std::vector<std::string> written;
    std::istringstream lines(dir_.read("trace"));
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("/msgbase/");
      if (line.find("pwrite64(") != std::string::npos && at != std::string::npos)
        written.push_back(line.substr(at + 9, line.find('>', at) - at - 9));
    }
    ASSERT_EQ(written, c.writes);
    const std::map<std::string, std::string> whole = files();
    EXPECT_EQ(ReadMessageBase(base_dir_ + "/").faults, std::vector<std::string>{});

    for (size_t k = 1; k <= c.writes.size(); ++k) {
      SCOPED_TRACE("killed at write " + std::to_string(k) + ", " + c.writes[k - 1]);
      restore();
      // The shell may add its own word for the kill after the status.
      EXPECT_EQ(run("-o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=SIGKILL:when=" + std::to_string(k),
                    c.command).out.substr(0, 4),
                "137\n");
      EXPECT_EQ(run("", c.command).out, "0\n" + (k == 1 ? c.done : c.finished));
      EXPECT_EQ(ReadMessageBase(base_dir_ + "/").faults, std::vector<std::string>{});
      EXPECT_EQ(files(), whole);
    }
  }
  EXPECT_EQ(run("", "mark 1").out, "0\nMessage 1 is marked received already.\n");
  EXPECT_EQ(run("", "delete 1").out, "0\nMessage 1 is deleted.\n");
  EXPECT_EQ(run("", "delete 1").out, "1\nyakkamsg: message 1 is deleted already\n");
  EXPECT_EQ(run("", "mark 1").out, "1\nyakkamsg: message 1 is deleted\n");
  EXPECT_EQ(run("", "delete 9").out, "1\nyakkamsg: there is no message 9\n");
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
  dir_.write("bad/MSGHDR.BBS", BbsHeader(1, 40, 1, "All", "X") + std::string(20, 'h'));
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

// Another program stored on past message 32767: its numbers wrapped round
// through the negative ones to 1 again. Each message is listed once, and
// the base's state is told once.
TEST_F(MessagesE2eTest, AWrappedBaseListsEachMessageOnceAndSaysSoOnce) {
  constexpr int kRecords = 65536 + 3;
  std::string headers;
  headers.reserve(static_cast<size_t>(kRecords) * 187);
  for (int record = 1; record <= kRecords; ++record) headers += BbsHeader(record % 65536, 0, 1, "All", "Other Program");
  dir_.write("wrapped/MSGHDR.BBS", headers);
  dir_.write("wrapped/MSGTXT.BBS", Field("Same text\r\n", 256));
  // Closed as the door makes a base, so the only warning is the wrap's.
  for (const char* file : {"wrapped/MSGHDR.BBS", "wrapped/MSGTXT.BBS"})
    fs::permissions(dir_.file(file), fs::perms::owner_read | fs::perms::owner_write);
  const CommandResult listed = Msg("--base " + ShellQuote(dir_.file("wrapped")));
  EXPECT_EQ(listed.status, 0);
  std::istringstream lines(listed.out);
  std::string line;
  std::set<int> numbers;
  int listed_lines = 0, warnings = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("yakkamsg: warning: ", 0) == 0) {
      ++warnings;
      EXPECT_EQ(line, "yakkamsg: warning: MSGHDR.BBS goes on past message 32767, the highest number a base can "
                      "hold: records 32768 to 65539 are left out");
    } else if (line.find("Other Program") != std::string::npos) {
      ++listed_lines;
      numbers.insert(std::stoi(line));
    }
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(listed_lines, 32767);
  EXPECT_EQ(numbers.size(), 32767u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 32767);
}

}  // namespace
}  // namespace yakka::test
