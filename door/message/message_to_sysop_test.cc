/*
 * Runs LeaveMessageToSysop against scripted keys and a temporary directory, then checks what the
 * caller saw, what reached the message base and what was kept elsewhere. The fixture fills state_,
 * from which MessageRequestFor builds each request, and Leave feeds the keys and expects all of
 * them to be used. Later tests end the door during typing or make file operations fail, and check
 * that the text ends up in one place only. The tests that list kept files must create the sys
 * directory first.
 */
#include "door/message/message_to_sysop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "common/files/file_error.h"
#include "door/door_error.h"
#include "door/message/external_editor.h"
#include "door/message/unsent_message.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/message_base_reader.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

class MessageToSysopTest : public test::TerminalFixture<> {
 protected:
  // The numbers set here come back as editor arguments: port 2, baud 2400 and 50 - 8 = 42 minutes
  // left.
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
    // The default name is relative, so it is replaced by a path inside the test's own directory.
    request.message_file = dir_.file("MSGTMP");
    LeaveMessageToSysop(*terminal_, request);
    // Keys left over mean that the code returned earlier than the script assumed, which could let
    // a test pass for the wrong reason.
    EXPECT_TRUE(line_.incoming.empty()) << "stopped before the script's end";
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  // The subject field of the first header: length byte, then the text.
  std::string StoredSubject() const {
    const std::string header = dir_.read("msgbase/MSGHDR.BBS");
    // Guards the fixed offsets below: in a shorter file, header[114] or the start at 115 could lie
    // outside the string.
    if (header.size() < 187) return "";
    // The length byte goes through unsigned char because a plain char may be signed, and a value
    // above 127 would turn negative. For "Need quickly" it is 12, giving bytes 115 to 126.
    return header.substr(115, static_cast<unsigned char>(header[114]));
  }
  // The files kept in the system directory for messages the base did not take.
  std::vector<std::string> Kept() const {
    // The directory iterator throws if sys does not exist, so a test creates it before calling
    // this.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(dir_.file("sys"))) kept.push_back(entry.path().string());
    return kept;
  }
  void WriteScript(const std::string& name, const std::string& body) const {
    dir_.write(name, "#!/bin/sh\n" + body);
    // The file is created without a promise of execute permission, and the editor can only be
    // started with it.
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
  // Four backspaces take "help" off the proposed "Need help", and "quickly" is typed after the
  // space that remains. The first return ends the subject, the second the text line, the third is
  // the empty line that opens the menu, and S saves.
  Leave("\b\b\b\bquickly\rHi there\r\rS");
  EXPECT_TRUE(line_.sent.starts_with(
      "\fFrom    : Joe Caller\r\nTo      : Sam Sysop (Private)\r\nSubject : Need help"
      "\b \b\b \b\b \b\b \bquickly\r\n"))
      << line_.sent;
  EXPECT_NE(line_.sent.find("(Q)uit : \r\n\r\nOne moment please, Saving message...\r\n"),
            std::string::npos);
  EXPECT_EQ(StoredSubject(), "Need quickly");
  // The leading byte is the length of the text after it: 10 for "Hi there" with its line end, 2
  // for the empty line and 17 for the closing line make 29. With the length byte itself that is
  // the 30 bytes compared.
  EXPECT_EQ(dir_.read("msgbase/MSGTXT.BBS").substr(0, 30),
            std::string(1, 29) + "Hi there\r\n\r\n--- YAKKA V3.10\r\n");
  EXPECT_FALSE(Exists("MSGTMP"));
  EXPECT_NE(dir_.read("YAKKA.LOG").find("Subject of message: Need quickly"), std::string::npos);
}

TEST_F(MessageToSysopTest, AnEmptySubjectWritesNothing) {
  // Nine backspaces clear the nine characters of "Need help". The second script then types three
  // spaces, and a subject of blanks must count as empty too.
  for (const char* keys : {"\b\b\b\b\b\b\b\b\b\r", "\b\b\b\b\b\b\b\b\b   \r"}) {
    Leave(keys);
    EXPECT_FALSE(Exists("MSGTMP"));
    EXPECT_FALSE(Exists("YAKKA.LOG"));
    EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
    // The editor's prompt must be absent, which shows that the empty subject returned before an
    // editor began.
    EXPECT_EQ(line_.sent.find("Enter a empty-line"), std::string::npos);
  }
}

TEST_F(MessageToSysopTest, QuitLeavesTheTextAndWritesNothing) {
  Leave("\rkeep me\r\rQ");
  // The finished line is still in the message file after Q: abandoning stores nothing, but does
  // not delete the text.
  EXPECT_EQ(dir_.read("MSGTMP"), "keep me\r\n");
  EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
  EXPECT_EQ(line_.sent.find("Saving"), std::string::npos);
}

TEST_F(MessageToSysopTest, ExternalEditorCommandLine) {
  EXPECT_EQ(ExternalEditorCommand("/bbs/FSE.SH", 2, 38400, 42), "'/bbs/FSE.SH' 2 38400 42 300");
  // A quote inside the path closes the quoted part, adds an escaped quote and opens a new part, so
  // the semicolon stays part of the name for the shell. A negative number of minutes is passed as
  // it is.
  EXPECT_EQ(ExternalEditorCommand("/bbs/it's;x", 1, 0, -3), "'/bbs/it'\\''s;x' 1 0 -3 300");
}

TEST_F(MessageToSysopTest, TheFullScreenEditorWritesTheMessage) {
  state_.caller.full_screen_editor = true;
  // The script writes its own arguments as the message, so the stored text shows which command
  // line it received.
  WriteScript("fse.sh", "printf 'args %s\\r\\n' \"$*\" > " + dir_.file("MSGTMP") + "\n");
  state_.bbs.external_editor = dir_.file("fse.sh");
  dir_.write("MSGTMP", "an old message");
  Leave("\r");
  EXPECT_NE(line_.sent.find("Need help\r\n\r\nOne moment, starting up full-screen-editor...\r\n"),
            std::string::npos);
  // The length byte is 39: 20 for the argument line with its line end, 2 for the empty line and 17
  // for the closing line.
  EXPECT_EQ(dir_.read("msgbase/MSGTXT.BBS").substr(0, 40),
            std::string(1, 39) + "args 2 2400 42 300\r\n\r\n--- YAKKA V3.10\r\n");
  const std::string log = dir_.read("YAKKA.LOG");
  EXPECT_NE(log.find("Started up " + dir_.file("fse.sh")), std::string::npos);
  EXPECT_NE(log.find("Joe Caller has left a message for Sam Sysop"), std::string::npos);
}

TEST_F(MessageToSysopTest, NoFileFromTheEditorSavesNothing) {
  state_.caller.full_screen_editor = true;
  // The script succeeds but writes no file, so a clean exit alone must not cause anything to be
  // stored.
  WriteScript("fse.sh", "exit 0\n");
  // The script on disk is fse.sh, so it starts only if the lookup ignores case; the "Started up"
  // line in the log proves that it did.
  state_.bbs.external_editor = dir_.file("FSE.SH");  // CONFIG.RA's upper case
  dir_.write("MSGTMP", "an old message");
  Leave("\r");
  EXPECT_FALSE(Exists("MSGTMP")) << "the old text is gone before the editor starts";
  EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
  EXPECT_NE(dir_.read("YAKKA.LOG").find("Started up "), std::string::npos);
}

// A CONFIG.RA without an editor, or one that does not start: the log says
// which and why, and the caller may write with the line editor instead.
TEST_F(MessageToSysopTest, AFullScreenEditorThatCannotStartOffersTheLineEditor) {
  state_.caller.full_screen_editor = true;
  dir_.write("plain.sh", "#!/bin/sh\n");
  // The file exists and can be read but has no execute bit, which must be logged differently from
  // a missing file.
  chmod(dir_.file("plain.sh").c_str(), 0644);
  const struct {
    std::string editor;
    std::string logged;
  } cases[] = {
      {"", "Full-screen editor not started: CONFIG.RA names none"},
      {"  ", "Full-screen editor not started: CONFIG.RA names none"},
      {dir_.file("missing.sh"), "Full-screen editor " + dir_.file("missing.sh") + " did not start: not found"},
      {dir_.file("plain.sh"), "Full-screen editor " + dir_.file("plain.sh") + " did not start: not executable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    state_.bbs.external_editor = c.editor;
    // Each case starts with an empty base, log and line output, so that a result of the previous
    // case cannot satisfy its checks.
    fs::remove_all(dir_.file("msgbase"));
    fs::create_directories(dir_.file("msgbase"));
    fs::remove(dir_.file("YAKKA.LOG"));
    line_.sent.clear();
    // Return accepts the subject, y takes the line editor, and the rest is a line of text, the
    // empty line and S to save.
    Leave("\ryTyped instead\r\rS");
    EXPECT_NE(line_.sent.find("The full-screen editor is not available.\r\nWrite the message with the line editor "
                              "(Y/n)? Y\r\n"),
              std::string::npos)
        << line_.sent;
    EXPECT_EQ(test::ReadMessageBase(dir_.file("msgbase/")).messages.at(0).text,
              "Typed instead\r\n\r\n--- YAKKA V3.10\r\n");
    EXPECT_NE(dir_.read("YAKKA.LOG").find("  " + c.logged + "\r\n"), std::string::npos) << dir_.read("YAKKA.LOG");
  }
  // No: nothing is written.
  fs::remove_all(dir_.file("msgbase"));
  fs::create_directories(dir_.file("msgbase"));
  // The x is neither yes nor no and must be passed over; if it were taken as the answer, n would
  // stay unread and Leave would fail. The editor is still the last case's, which cannot start.
  Leave("\rxn");
  EXPECT_TRUE(fs::is_empty(dir_.file("msgbase")));
}

// The door ends while the caller types (the carrier drops, a stop signal
// comes): the finished lines and the line under way are kept, marked as
// cut off, in one place only.
TEST_F(MessageToSysopTest, AnEndWhileTheCallerTypesKeepsEverythingTyped) {
  fs::create_directories(dir_.file("sys"));
  state_.run.system_directory = dir_.file("sys") + "/";
  // At 71 characters this is too long for one line: the editor breaks after "twelve", at 62, and
  // "thirteen" becomes the line under way.
  const std::string words = "one two three four five six seven eight nine ten eleven twelve thirteen";
  const struct {
    const char* what;
    std::string keys;
    bool stop;  // a stop signal, else the carrier drops
    std::string why;
    std::string text;
  } cases[] = {
      {"half a line", "\rHello Joe,\rhalf a li", false, "Carrier lost", "Hello Joe,\r\nhalf a li\r\n"},
      {"stopped", "\rHello Joe,\rhalf", true, "the door was stopped", "Hello Joe,\r\nhalf\r\n"},
      {"just wrapped", "\r" + words, false, "Carrier lost",
       "one two three four five six seven eight nine ten eleven twelve\r\nthirteen\r\n"},
      {"in the menu", "\rAll done\r\r", false, "Carrier lost", "All done\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept files, log, stop flag and carrier are put back before the terminal is renewed, so the
    // end of one case does not reach into the next.
    for (const std::string& file : Kept()) fs::remove(file);
    fs::remove(dir_.file("YAKKA.LOG"));
    console_.stop = false;
    line_.carrier_present = true;
    ResetTerminal();
    terminal_->enable_watch();
    line_.type(c.keys);
    // The end comes two seconds later on the test clock, leaving time for the typed keys to be
    // read first; the expected texts contain every one of them.
    poller_.at(clock_.monotonic_ms() + 2000, [&] {
      if (c.stop) console_.stop = true;
      else line_.carrier_present = false;
    });
    MessageRequest request = MessageRequestFor(state_);
    request.message_file = dir_.file("MSGTMP");
    EXPECT_THROW(LeaveMessageToSysop(*terminal_, request), DoorEnd);
    const std::vector<std::string> files = Kept();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(kept, "From    : Joe Caller\r\nTo      : Sam Sysop\r\nSubject : Need help\r\nBoard   : 7\r\n"
                    "Written : 01-01-91 00:00:00\r\nCut off : " + c.why + "\r\n\r\n" + c.text);
    EXPECT_FALSE(Exists("MSGTMP"));
    EXPECT_NE(dir_.read("YAKKA.LOG").find("  Message cut off (" + c.why + "), kept in " + files[0] + "\r\n"),
              std::string::npos);
  }
  // Nothing typed yet: nothing to keep.
  for (const std::string& file : Kept()) fs::remove(file);
  line_.carrier_present = true;
  ResetTerminal();
  terminal_->enable_watch();
  line_.type("\r");
  poller_.at(clock_.monotonic_ms() + 2000, [&] { line_.carrier_present = false; });
  MessageRequest request = MessageRequestFor(state_);
  request.message_file = dir_.file("MSGTMP");
  EXPECT_THROW(LeaveMessageToSysop(*terminal_, request), DoorEnd);
  EXPECT_TRUE(Kept().empty());
}

// The caller's text as the kept file holds it: the header fields, an empty
// line and the lines as typed.
constexpr const char* kKeptText =
    "From    : Joe Caller\r\nTo      : Sam Sysop\r\nSubject : Need help\r\nBoard   : 7\r\n"
    "Written : 01-01-91 00:00:00\r\n\r\nfirst line\r\nsecond line\r\n";

// A store that fails at any open or any write, whatever the failure: the
// message is either in the base, whole, or in a file of its own in the
// system directory, whole; the door ends with the store's error and the
// log says where the text went.
TEST_F(MessageToSysopTest, AStoreThatFailsAtAnyStepKeepsTheCallersText) {
  fs::create_directories(dir_.file("sys"));
  state_.run.system_directory = dir_.file("sys") + "/";
  test::FaultyFileSystem faulty;
  // Every file operation made through files_ now passes through the faulty layer, so the faults
  // reach the editor, the store and the keeping alike.
  files_ = Files(PathResolver(Environment{}), faulty);
  const std::string keys = "\rfirst line\rsecond line\r\rS";
  struct Fault {
    bool open;
    int err;
  };
  int stored = 0;
  int kept = 0;
  // Two kinds of failing open and two of failing write, each tried at positions 1 to 40, make 160
  // rounds. Where the fault strikes decides which of the outcomes below applies.
  for (const Fault fault : {Fault{true, EACCES}, Fault{true, EMFILE}, Fault{false, ENOSPC}, Fault{false, EIO}}) {
    for (int nth = 1; nth <= 40; ++nth) {
      SCOPED_TRACE((fault.open ? "open " : "write ") + std::to_string(nth) + " errno " + std::to_string(fault.err));
      fs::remove_all(dir_.file("msgbase"));
      fs::create_directories(dir_.file("msgbase"));
      for (const std::string& file : Kept()) fs::remove(file);
      fs::remove(dir_.file("YAKKA.LOG"));
      line_.sent.clear();
      line_.type(keys);
      // A fault armed past the last open of an earlier round must not strike here.
      faulty.clear_faults();
      if (fault.open) {
        faulty.fail_open(nth, fault.err);
      } else {
        faulty.fail_write(nth, fault.err);
      }
      MessageRequest request = MessageRequestFor(state_);
      request.message_file = dir_.file("MSGTMP");
      bool failed = false;
      try {
        LeaveMessageToSysop(*terminal_, request);
      } catch (const FileError&) {
        failed = true;
      }
      // A round that fails early leaves keys unread, and they would otherwise become input of the
      // next round.
      line_.incoming.clear();
      if (line_.sent.find(kSavingMessageText) == std::string::npos) continue;  // the editor's own files
      const test::MessageBase base = test::ReadMessageBase(dir_.file("msgbase/"));
      // A message found in the base must be whole and have no kept copy, whether or not an error
      // came afterwards; that is why failed is not checked here.
      if (!base.messages.empty()) {
        ++stored;
        ASSERT_EQ(base.messages.size(), 1u);
        EXPECT_EQ(base.messages[0].text, "first line\r\nsecond line\r\n\r\n--- YAKKA V3.10\r\n");
        EXPECT_TRUE(Kept().empty());
        continue;
      }
      ++kept;
      EXPECT_TRUE(failed);
      const std::vector<std::string> files = Kept();
      ASSERT_EQ(files.size(), 1u);
      // The name has no suffix because the directory was emptied for this round, so the first
      // attempt finds it free.
      EXPECT_EQ(fs::path(files[0]).filename(), "YAKKA-UNSENT-19910101-000000.TXT");
      std::ifstream in(files[0], std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kKeptText);
      EXPECT_FALSE(Exists("MSGTMP")) << "the text is in one place";
      // The log may be missing, as KeepUnsentMessage drops a failure to write it; the kept text
      // matters more.
      if (Exists("YAKKA.LOG")) {
        EXPECT_NE(dir_.read("YAKKA.LOG").find("  Message not stored, kept in " + files[0] + "\r\n"),
                  std::string::npos);
      }
    }
  }
  // These counts keep the loop from passing without testing anything: some rounds must have stored
  // the message, and at least nine must have kept it in a file.
  EXPECT_GT(stored, 0);
  EXPECT_GT(kept, 8);
}

// Never over another file: a second failure in the same second gets a name
// of its own, and a link or file already there is left alone.
TEST_F(MessageToSysopTest, KeptMessagesNeverReplaceAFile) {
  fs::create_directories(dir_.file("sys"));
  dir_.write("sys/YAKKA-UNSENT-19910101-000000.TXT", "the sysop's own");
  // The link points to a file that does not exist. Creating through it would make "elsewhere"
  // appear, so the name must count as taken.
  fs::create_symlink(dir_.file("elsewhere"), dir_.file("sys/YAKKA-UNSENT-19910101-000000-2.TXT"));
  MessageToStore message;
  message.message_file = dir_.file("MSGTMP");
  message.from = "Joe Caller";
  message.subject = "Again";
  dir_.write("MSGTMP", "text\r\n");
  KeepUnsentMessage(files_, clock_, dir_.file("YAKKA.LOG"), dir_.file("sys") + "/", message);
  // The first call took the suffix -3 and removed MSGTMP. This one finds no text, yet still takes
  // -4 and writes the header fields.
  KeepUnsentMessage(files_, clock_, dir_.file("YAKKA.LOG"), dir_.file("sys") + "/", message);
  EXPECT_EQ(dir_.read("sys/YAKKA-UNSENT-19910101-000000.TXT"), "the sysop's own");
  EXPECT_FALSE(Exists("elsewhere"));
  EXPECT_NE(dir_.read("sys/YAKKA-UNSENT-19910101-000000-3.TXT").find("Subject : Again\r\n"), std::string::npos);
  EXPECT_TRUE(Exists("sys/YAKKA-UNSENT-19910101-000000-4.TXT"));
}

}  // namespace
}  // namespace yakka
