// Faults through the real door: each file it writes on a full device, on a
// read-only file system, as a directory or in a missing directory ends the
// door with the run-time error handler's message and number, leaves
// EXITINFO.BBS and the message base without a torn record, and gives the
// sysop's terminal back. And the caller hanging up at each stage the door
// reaches ends it with "Carrier lost", nothing written back, nothing left
// running.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/door_harness.h"
#include "tests/support/process.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;

// How far the door is driven before the file in question is written.
enum class Flow {
  kStartup,   // the first log line and capture come with the banner
  kReason,    // the caller gives a reason: YAKKA.RSN
  kMessageLine,  // no answer, the caller types a message line: MSGTMP
  kMessage,   // ... and saves it: the message base
  kLockOut,   // forced chat, the sysop locks the caller out: TRASHCAN.CTL
  kFinish,    // no answer, no message: EXITINFO.BBS written back
};

void Drive(DoorHarness& h, TmuxSession& door, Flow flow, const std::function<void()>& before_last_step) {
  switch (flow) {
    case Flow::kStartup:
      break;
    case Flow::kReason:
      h.CallerSees("Reason for chat:");
      before_last_step();
      h.caller_.send("the modem is on fire\r");
      break;
    case Flow::kMessageLine:
    case Flow::kMessage:
      h.CallerSees("Leave a message to Joe Sysop");
      h.caller_.send("y");
      h.CallerSees("Subject : ");
      h.caller_.send("Files\r");
      h.CallerSees("01> ");
      if (flow == Flow::kMessageLine) {
        before_last_step();
        h.caller_.send("Hello Joe.\r");
        break;
      }
      h.caller_.send("Hello Joe.\r");
      h.CallerSees("02> ");
      h.caller_.send("\r");
      h.CallerSees("uit : ");
      before_last_step();
      h.caller_.send("S");
      break;
    case Flow::kLockOut:
      h.CallerSees("breaking in for a chat...");
      before_last_step();
      door.send_keys("M-l");
      break;
    case Flow::kFinish:
      h.CallerSees("Leave a message to Joe Sysop");
      before_last_step();
      h.caller_.send("n");
      break;
  }
}

struct FileFault {
  const char* name;
  Flow flow;
  int error;
  // Prepares the host system (already written) for the fault; false when
  // the fault cannot be made here (no mounting allowed).
  std::function<bool(DoorHarness&, std::unique_ptr<ScratchMount>&)> setup;
  // Runs right before the step that writes the file.
  std::function<void(DoorHarness&, ScratchMount*)> before_last_step = nullptr;
  std::string args = "";
};

void Link(const std::string& path, const std::string& target) { fs::create_symlink(target, path); }

// Fills the file system of `dir` to its last block.
void Fill(const std::string& dir) {
  std::ofstream out(dir + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

// A fresh tmpfs over the system directory with the host files on it.
bool MountSystem(DoorHarness& h, std::unique_ptr<ScratchMount>& mount, const std::string& size) {
  fs::remove_all(h.system_dir_);
  mount = std::make_unique<ScratchMount>(h.system_dir_, size);
  if (!mount->mounted()) return false;
  h.host_.write(h.system_dir_, h.node_dir_);
  return true;
}

TEST(FaultsE2eTest, EveryWrittenFileEndsTheDoorThroughTheErrorHandler) {
  const std::vector<FileFault> cases = {
      {"log on a full device", Flow::kStartup, 61,
       [](DoorHarness& h, auto&) {
         h.dir_.write("ra/YAKKA.CTL", "LOGFILE " + h.system_dir_ + "/full.log\r\n");
         Link(h.system_dir_ + "/full.log", "/dev/full");
         return true;
       }},
      {"log in a missing directory", Flow::kStartup, 76,
       [](DoorHarness& h, auto&) {
         h.dir_.write("ra/YAKKA.CTL", "LOGFILE " + h.system_dir_ + "/gone/YAKKA.LOG\r\n");
         return true;
       }},
      {"log that is a directory", Flow::kStartup, 75,
       [](DoorHarness& h, auto&) { return fs::create_directory(h.system_dir_ + "/YAKKA.LOG"); }},
      {"log on a read-only file system", Flow::kStartup, 75,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         return MountSystem(h, mount, "1m") && mount->make_read_only();
       }},
      {"capture on a full device", Flow::kStartup, 61,
       [](DoorHarness& h, auto&) {
         h.dir_.write("ra/YAKKA.CTL", "CAPTURE " + h.system_dir_ + "/full.cap\r\n");
         Link(h.system_dir_ + "/full.cap", "/dev/full");
         return true;
       }},
      {"capture in a missing directory", Flow::kStartup, 76,
       [](DoorHarness& h, auto&) {
         h.dir_.write("ra/YAKKA.CTL", "CAPTURE " + h.system_dir_ + "/gone/YAKKA.CAP\r\n");
         return true;
       }},
      // The door makes YAKKA.RSN and MSGTMP itself and refuses a link in
      // their place, so the file system itself is full.
      {"YAKKA.RSN on a full file system", Flow::kReason, 61,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         h.host_.control_file = "REASON\r\nLOGFILE " + h.node_dir_ + "/YAKKA.LOG\r\n";
         return MountSystem(h, mount, "1m");
       },
       [](DoorHarness& h, ScratchMount*) { Fill(h.system_dir_); }},
      {"YAKKA.RSN on a read-only file system", Flow::kReason, 75,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         h.host_.control_file = "REASON\r\nLOGFILE " + h.node_dir_ + "/YAKKA.LOG\r\n";
         return MountSystem(h, mount, "1m") && mount->make_read_only();
       }},
      {"MSGTMP on a full file system", Flow::kMessageLine, 61,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         fs::create_directories(h.system_dir_ + "/msgbase");
         fs::remove_all(h.node_dir_);
         mount = std::make_unique<ScratchMount>(h.node_dir_, "1m");
         if (!mount->mounted()) return false;
         h.host_.write(h.system_dir_, h.node_dir_);
         return true;
       },
       [](DoorHarness& h, ScratchMount*) { Fill(h.node_dir_); }},
      {"message base in a missing directory", Flow::kMessage, 76,
       [](DoorHarness&, auto&) { return true; }},
      {"message base on a full file system", Flow::kMessage, 61,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         // Room for the counters and one more page: the text blocks, the
         // header and the indexes cannot all go in. One message, number 7.
         const std::string base = h.system_dir_ + "/msgbase";
         mount = std::make_unique<ScratchMount>(base, "12k");
         if (!mount->mounted()) return false;
         h.dir_.write("ra/msgbase/MSGINFO.BBS", std::string(2, 'i') + '\x07' + '\0' + '\x01' + '\0' +
                                                   std::string(400, 'i'));
         h.dir_.write("ra/msgbase/MSGHDR.BBS", std::string("\x07\0", 2) + std::string(185, 'h'));
         h.dir_.write("ra/msgbase/filler", std::string(4096, 'f'));
         return true;
       }},
      {"message base whose index cannot grow", Flow::kMessage, 61,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         // Four pages, all in use: text, headers and counters have room left
         // in their pages, the empty indexes have none to get. The store
         // fails at the first index write: the records the header lacks.
         // One message, number 7, counted.
         const std::string base = h.system_dir_ + "/msgbase";
         mount = std::make_unique<ScratchMount>(base, "16k");
         if (!mount->mounted()) return false;
         h.dir_.write("ra/msgbase/MSGINFO.BBS", std::string(2, 'i') + '\x07' + '\0' + '\x01' + '\0' +
                                                   std::string(400, 'i'));
         h.dir_.write("ra/msgbase/MSGTXT.BBS", std::string(256, 't'));
         h.dir_.write("ra/msgbase/MSGHDR.BBS", std::string("\x07\0", 2) + std::string(185, 'h'));
         h.dir_.write("ra/msgbase/MSGIDX.BBS", "");
         h.dir_.write("ra/msgbase/MSGTOIDX.BBS", "");
         h.dir_.write("ra/msgbase/filler", std::string(4096, 'f'));
         return true;
       }},
      {"TRASHCAN.CTL on a full device", Flow::kLockOut, 61,
       [](DoorHarness& h, auto&) {
         Link(h.system_dir_ + "/TRASHCAN.CTL", "/dev/full");
         return true;
       },
       nullptr, "/F"},
      {"EXITINFO.BBS on a file system gone read-only", Flow::kFinish, 75,
       [](DoorHarness& h, std::unique_ptr<ScratchMount>& mount) {
         fs::remove_all(h.node_dir_);
         mount = std::make_unique<ScratchMount>(h.node_dir_, "1m");
         if (!mount->mounted()) return false;
         h.host_.write(h.system_dir_, h.node_dir_);
         return true;
       },
       [](DoorHarness&, ScratchMount* mount) { ASSERT_TRUE(mount->make_read_only()); }},
  };
  for (const FileFault& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    std::unique_ptr<ScratchMount> mount;
    h.host_.write(h.system_dir_, h.node_dir_);
    if (!c.setup(h, mount)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot mount a tmpfs here\n";
      continue;
    }
    const std::string exit_info = h.ExitInfo();
    const std::string info = h.dir_.exists("ra/msgbase/MSGINFO.BBS") ? h.dir_.read("ra/msgbase/MSGINFO.BBS") : "";
    const std::string headers = h.dir_.exists("ra/msgbase/MSGHDR.BBS") ? h.dir_.read("ra/msgbase/MSGHDR.BBS") : "";
    auto door = h.Run(c.args);
    Drive(h, *door, c.flow, [&] {
      if (c.before_last_step) c.before_last_step(h, mount.get());
    });
    h.ExpectEnded(*door);
    h.ExpectLastWords(*door, ErrorText(c.error));
    h.ExpectTerminalRestored(*door);
    // The handler writes nothing back: the host BBS keeps its own record.
    EXPECT_EQ(h.ExitInfo(), exit_info);
    if (!info.empty()) {
      EXPECT_EQ(h.dir_.read("ra/msgbase/MSGINFO.BBS"), info) << "counters taken for a message not stored";
      EXPECT_EQ(h.dir_.read("ra/msgbase/MSGHDR.BBS"), headers) << "a header without its message";
    }
    if (c.flow == Flow::kReason && c.error == 61) {
      EXPECT_FALSE(h.dir_.exists("ra/YAKKA.RSN")) << "whole or not at all";
    }
    if (c.flow == Flow::kMessage && c.error == 76) {
      EXPECT_FALSE(h.dir_.exists("ra/msgbase"));
    }
    h.ExpectNoProcessLeft();
  }
}

// The screen shows `text` and has stopped changing (the utility's boxes
// explode before it reads keys).
bool Settled(TmuxSession& session, const std::string& text) {
  std::string last;
  int same = 0;
  return WaitUntil(
      [&] {
        const std::string now = session.screen_with_attributes();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 2 && session.screen_text().find(text) != std::string::npos;
      },
      10s, 25ms);
}

// The utility saving where it cannot: the old YAKKA.CTL stays whole and
// nothing half-written is left beside it.
TEST(FaultsE2eTest, UtilitySaveThatFailsKeepsTheOldControlFile) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only file system" : "full file system");
    TempDir dir;
    const std::string system = dir.file("ra");
    ScratchMount mount(system, "8k");
    if (!mount.mounted()) {
      std::cout << "[ SKIPPED  ] cannot mount a tmpfs here\n";
      return;
    }
    const std::string old = "; by hand\r\nMSGBOARD 7\r\nSONG A.SNG\r\n";
    dir.write("ra/YAKKA.CTL", old);
    dir.write("ra/filler", std::string(4096, 'f'));  // the second and last page
    if (read_only) {
      ASSERT_TRUE(mount.make_read_only());
    }
    const std::string program = ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacfg");
    TmuxSession cfg("sh -c " + ShellQuote(program + "; echo \"ended:$?\""),
                    {{"RA", system + "/"}, {"YAKKA_SPEAKER", "off"}}, dir.path());
    ASSERT_TRUE(Settled(cfg, "PageTimes")) << cfg.screen_text();
    cfg.send_keys("q");
    ASSERT_TRUE(Settled(cfg, "Quit")) << cfg.screen_text();
    cfg.send_keys("Enter");
    ASSERT_TRUE(Settled(cfg, "Exit without save")) << cfg.screen_text();
    cfg.send_keys("s");
    ASSERT_TRUE(cfg.wait_for("ended:1")) << cfg.screen_text();
    std::string history = DoorHarness::History(cfg);
    history.erase(std::remove(history.begin(), history.end(), '\n'), history.end());  // the message wraps
    EXPECT_NE(history.find("YAKKACFG: "), std::string::npos) << history;
    EXPECT_NE(history.find(read_only ? "error 75)" : "error 61)"), std::string::npos) << history;
    EXPECT_EQ(cfg.tmux("display -p -t 0 '#{alternate_on}'"), "0\n");
    EXPECT_EQ(dir.read("ra/YAKKA.CTL"), old);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(system)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"YAKKA.CTL", "filler"}));
  }
}

// The caller drops the line at each stage the door reaches.
TEST(FaultsE2eTest, CallerHangingUpAtAnyStageIsCarrierLost) {
  const struct {
    const char* stage;
    std::string control_file;
    std::string args;
    std::string wait_for;  // what the caller sees last before hanging up
  } cases[] = {
      {"start-up", "", "", "  YAKKA V3.10"},
      {"reason", "REASON\r\n", "", "Reason for chat:"},
      {"yell", "", "", "Yelling Joe"},
      {"chat", "", "/F", "breaking in for a chat..."},
      {"message offer", "", "", "Leave a message to Joe Sysop"},
      {"message editor", "", "", "01> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    DoorHarness h;
    h.host_.control_file = c.control_file;
    if (std::string(c.stage) == "yell") h.host_.config.yell_seconds = 30;
    auto door = h.Start(c.args);
    const std::string exit_info = h.ExitInfo();
    if (std::string(c.stage) == "message editor") {
      h.CallerSees("Leave a message to Joe Sysop");
      h.caller_.send("y");
      h.CallerSees("Subject : ");
      h.caller_.send("Gone\r");
    }
    h.CallerSees(c.wait_for);
    h.caller_.hang_up();
    h.ExpectEnded(*door, 10s);
    h.ExpectLastWords(*door, "Carrier lost");
    h.ExpectTerminalRestored(*door);
    EXPECT_EQ(h.ExitInfo(), exit_info);
    h.ExpectNoProcessLeft();
  }
}

}  // namespace
}  // namespace yakka::test
