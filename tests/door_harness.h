// One run of the real door for the reliability tests: the host system built
// byte by byte, the caller on a pty, the sysop's console in tmux. The shell
// around the door records the terminal's modes and the exit status after
// the door has gone, so a test can check what the sysop is left with.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/door_launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/pty_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {

using namespace std::chrono_literals;

inline std::string ErrorText(int number) {
  return "Error " + std::to_string(number) + " has occurred, returning to system...";
}

// The processes whose current directory is `dir` or below it: a door, or
// anything it started, that outlived its run.
inline std::vector<pid_t> ProcessesIn(const std::string& dir) {
  std::vector<pid_t> found;
  const std::string root = std::filesystem::canonical(dir).string();
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid <= 0) continue;
    char cwd[4096];
    const std::string link = "/proc/" + std::string(e->d_name) + "/cwd";
    const ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
    if (n <= 0) continue;
    const std::string path(cwd, static_cast<size_t>(n));
    if (path == root || path.rfind(root + "/", 0) == 0) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// The pid of the program named `name` running in `dir`, once it is there.
inline pid_t WaitForProgram(const std::string& dir, const std::string& name,
                            std::chrono::milliseconds timeout = 10s) {
  pid_t found = -1;
  WaitUntil(
      [&] {
        for (pid_t pid : ProcessesIn(dir)) {
          char exe[4096];
          const std::string link = "/proc/" + std::to_string(pid) + "/exe";
          const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
          if (n > 0 && std::filesystem::path(std::string(exe, static_cast<size_t>(n))).filename() == name) {
            found = pid;
            return true;
          }
        }
        return false;
      },
      timeout, 20ms);
  return found;
}

// A tmpfs mounted over `dir` (as root), so a test can make it read-only
// or small; unmounted at the end. `mounted()` is false where mounting is
// not allowed, and the tests that need it skip.
class ScratchMount {
 public:
  ScratchMount(const std::string& dir, const std::string& size) : dir_(dir) {
    std::filesystem::create_directories(dir);
    const std::string options = "size=" + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  bool make_read_only() {
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

class DoorHarness {
 public:
  DoorHarness() : system_dir_(dir_.file("ra")), node_dir_(dir_.file("node")) {
    host_.config.display_directory = system_dir_ + "/txt";
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.config.yell_seconds = 1;
    host_.baud = 2400;
    host_.caller.attributes = 0;  // plain text: the caller's screen reads as typed
  }

  // Writes the host system and starts the door on the caller's pty.
  std::unique_ptr<TmuxSession> Start(const std::string& args = "",
                                     std::map<std::string, std::string> env = {}) {
    host_.write(system_dir_, node_dir_);
    return Run(args, env);
  }
  // Starts the door on the files as they are; `args` is one argument or none.
  std::unique_ptr<TmuxSession> Run(const std::string& args = "",
                                   std::map<std::string, std::string> env = {}) {
    DoorLaunch launch{.node_dir = node_dir_, .system_dir = system_dir_, .line = caller_.slave_path()};
    if (!args.empty()) launch.args = {args};
    launch.env = std::move(env);
    launch.after = "stty -a > " + ShellQuote(dir_.file("stty.txt"));
    return StartDoor(launch);
  }

  // Everything the pane showed, its history included (tmux scrolls a dead
  // pane's screen by a line).
  static std::string History(TmuxSession& session) { return session.tmux("capture-pane -p -S - -t 0"); }

  // The door has ended and its exit status was 0.
  void ExpectEnded(TmuxSession& session, std::chrono::milliseconds timeout = 20s) {
    ASSERT_EQ(session.wait_exit(timeout), 0) << History(session);
  }

  // The door's last words are `message`, on the sysop's normal screen,
  // right before the shell's report.
  void ExpectLastWords(TmuxSession& session, const std::string& message) {
    const std::string history = History(session);
    EXPECT_NE(history.find(message + "\ndoor ended: 0"), std::string::npos) << history;
  }

  // The sysop's terminal is as the door found it: the normal screen, the
  // line discipline cooked and echoing.
  void ExpectTerminalRestored(TmuxSession& session) {
    EXPECT_EQ(session.tmux("display -p -t 0 '#{alternate_on}'"), "0\n");
    const std::string stty = dir_.read("stty.txt");
    std::set<std::string> modes;
    std::istringstream words(stty);
    for (std::string word; words >> word;) modes.insert(word);
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "onlcr"}) {
      EXPECT_TRUE(modes.count(mode)) << mode << " in\n" << stty;
    }
  }

  // No door, and nothing the door started, is still running in the node.
  void ExpectNoProcessLeft() {
    EXPECT_TRUE(WaitUntil([&] { return ProcessesIn(node_dir_).empty(); }, 5s, 20ms));
  }

  void CallerSees(const std::string& text, std::chrono::milliseconds timeout = 10s) {
    ASSERT_TRUE(CallerSaw(caller_, text, timeout));
  }
  void SysopSees(TmuxSession& session, const std::string& text) { ASSERT_TRUE(SysopSaw(session, text)); }

  std::string ExitInfo() const { return dir_.read("node/EXITINFO.BBS"); }

  TempDir dir_;
  std::string system_dir_;
  std::string node_dir_;
  HostSystem host_;
  PtyCaller caller_;
};

}  // namespace yakka::test
