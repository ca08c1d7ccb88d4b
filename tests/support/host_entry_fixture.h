// The door under the stand-in BBS hosts (tests/support/stdio_host): a
// system directory, a node directory and a run directory, the sysop's
// shell that leaves a mark when it runs, the door entries of
// docs/examples on this test's paths, and the caller keys a sysop's
// keyboard also makes.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {

inline constexpr const char* kYelling = "press a key to quit yelling...";
inline constexpr const char* kAnswered = "this is Joe speaking";
inline constexpr const char* kOffer = "Leave a message to Joe Sysop";
inline constexpr const char* kBackToBbs = "Back to the BBS...";
inline constexpr const char* kNoLocalConsole = "No local console: the caller's line is the door's own terminal";
// What every log line of a door without a local console begins with.
inline constexpr const char* kNoLocalConsolePrefix = "No local console: ";
inline constexpr int kNode = 3;

// What a caller's terminal can send that a sysop's keyboard also makes:
// plain keys, the sysop's Alt keys as a telnet client sends them (ESC and
// the letter), F-keys in the common encodings, the PC's extended keys
// (NUL and the scan code) and cursor keys.
struct CallerKey {
  const char* name;
  std::string bytes;
};
inline const CallerKey kCallerKeys[] = {
    {"x", "x"},
    {"space", " "},
    {"Enter", "\r"},
    {"Escape", "\x1b"},
    {"ESC j (Alt-J, the shell)", "\x1bj"},
    {"ESC k (Alt-K, the sysop keys' help)", "\x1bk"},
    {"ESC h (Alt-H, hang up)", "\x1bh"},
    {"F1 as xterm sends it", "\x1bOP"},
    {"F1 as a VT220 sends it", "\x1b[11~"},
    {"F10", "\x1b[21~"},
    {"Alt-J as a PC scan code", std::string("\0\x24", 2)},
    {"F1 as a PC scan code", std::string("\0\x3b", 2)},
    {"cursor up", "\x1b[A"},
};

// One way a host runs a door entry of docs/examples, and the drop file it
// writes for it.
struct HostMode {
  const char* name;
  const char* entry;  // under docs/examples
  const char* shell;
  std::vector<std::string> args;  // "{srvPort}" for the host's port
  std::string drop_file;          // in the node directory
  std::string drop_text;
  StdioHostRun host;              // terminal, sockets, passed-on keys
};

// What ENiGMA½ runs for a menu entry of docs/examples: the entry's args
// with the host's placeholders filled in as it fills them ({srvPort} is
// left to the stand-in host, which opens that port), and whether its io
// is a socket the door connects back to.
struct EnigmaMenuEntry {
  std::vector<std::string> args;
  bool socket = false;
};
inline EnigmaMenuEntry ReadEnigmaMenuEntry(const std::string& file, const std::string& drop_file, int node) {
  std::string text = ReadFile(std::string(YAKKA_SOURCE_DIR) + "/docs/examples/" + file);
  auto value_of = [&](const std::string& key) {
    size_t at = text.find("\n        " + key + ": ");
    if (at == std::string::npos) return std::string();
    at = text.find(':', at) + 2;
    return text.substr(at, text.find('\n', at) - at);
  };
  EnigmaMenuEntry entry;
  entry.socket = value_of("io") == "socket";
  const std::string args = value_of("args");
  for (size_t open = args.find('"'); open != std::string::npos; open = args.find('"', open + 1)) {
    size_t close = args.find('"', open + 1);
    if (close == std::string::npos) break;
    std::string arg = args.substr(open + 1, close - open - 1);
    if (arg == "{dropFilePath}") arg = drop_file;
    if (arg == "{node}") arg = std::to_string(node);
    entry.args.push_back(arg);
    open = close;
  }
  return entry;
}

// ENiGMA½'s two (a pty per run; the door's own connection back to the
// host's port) and WWIV 5's three (STDIO on a pty; the socket handle named
// on the command line by %H; the socket named on DOOR32.SYS line 2, no
// terminal either; also through the entry for hosts that hand over a
// socket), each as the host writes its DOOR32.SYS.
inline std::vector<HostMode> HostModes() {
  const std::string node = std::to_string(kNode);
  std::string handle_9 = StdioHostDoor32Sys("Anna Caller", kNode);
  handle_9.replace(handle_9.find("\r\n-1\r\n"), 6, "\r\n9\r\n");
  // As the shipped menu entries have ENiGMA½ run the entries.
  const EnigmaMenuEntry enigma = ReadEnigmaMenuEntry("stdio-host/menu.hjson", "door32.sys", kNode);
  const EnigmaMenuEntry enigma_socket_entry = ReadEnigmaMenuEntry("socket-door/menu.hjson", "door32.sys", kNode);
  StdioHostRun enigma_stdio;
  enigma_stdio.door_connects_back = enigma.socket;
  StdioHostRun enigma_socket;
  enigma_socket.door_connects_back = enigma_socket_entry.socket;
  StdioHostRun wwiv_stdio;
  wwiv_stdio.leaked_listener_fd = kWwivListenerFd;
  wwiv_stdio.passed_on = "\r";
  StdioHostRun wwiv_socket = wwiv_stdio;
  wwiv_socket.terminal = false;
  wwiv_socket.caller_socket_fd = kWwivCallerFd;
  return {
      {"ENiGMA stdio", "stdio-host/yakka-door.sh", "/bin/sh", enigma.args, "door32.sys",
       StdioHostDoor32Sys("Anna Caller", kNode), enigma_stdio},
      {"ENiGMA socket", "socket-door/yakka-door.sh", "/bin/bash", enigma_socket_entry.args, "door32.sys",
       handle_9, enigma_socket},
      {"WWIV STDIO", "wwiv/yakka-door.sh", "/bin/sh", {"door32.sys", node}, "door32.sys", WwivDoor32Sys(kNode),
       wwiv_stdio},
      {"WWIV %H", "wwiv/yakka-door.sh", "/bin/sh", {"door32.sys", node, std::to_string(kWwivCallerFd)},
       "door32.sys", WwivDoor32Sys(kNode), wwiv_socket},
      {"WWIV socket", "wwiv/yakka-door.sh", "/bin/sh", {"door32.sys", node}, "door32.sys", WwivDoor32Sys(kNode),
       wwiv_socket},
      {"WWIV socket, the door32-handle entry", "door32-handle/yakka-door.sh", "/bin/sh", {"door32.sys", node},
       "door32.sys", WwivDoor32Sys(kNode), wwiv_socket},
  };
}

class HostEntryTest : public ::testing::Test {
 protected:
  HostEntryTest()
      : system_dir_(dir_.file("ra")), node_dir_(dir_.file("bbs/node3")), run_dir_(dir_.file("run")) {
    host_.config.yell_seconds = 60;
    host_.config.max_pages = 99;
    host_.config.message_directory = system_dir_ + "/msgbase";
    host_.control_file = "REASON\r\nMSGBOARD 5\r\n";
    host_.write(system_dir_, dir_.file("unused"));
    std::filesystem::create_directories(node_dir_);
    std::filesystem::create_directories(system_dir_ + "/msgbase");
    mkdir(run_dir_.c_str(), 0700);
    // The sysop's shell: a program that leaves a mark when it runs.
    dir_.write("shell.sh", "#!/bin/sh\ntouch " + dir_.file("SHELL-RAN") + "\n");
    chmod(dir_.file("shell.sh").c_str(), 0755);
  }

  // The door entry a sysop writes for such a host (the environment it
  // leaves has no HOME and no PATH): the door's variables, then yakkadrop.
  // `before` and `after` run around the door.
  std::string Entry(const std::string& yakkadrop_args, const std::string& before = "", const std::string& after = "") {
    std::string script = before + "export RA=" + ShellQuote(system_dir_) + " YAKKA_RUN=" + ShellQuote(run_dir_) +
                         " YAKKA_NODE=" + std::to_string(kNode) +
                         " YAKKA_SPEAKER=off YAKKA_LOCKS= SHELL=" + ShellQuote(dir_.file("shell.sh")) + "\n";
    if (after.empty()) return script + "exec " + Bin("yakkadrop") + " " + yakkadrop_args + "\n";
    return script + Bin("yakkadrop") + " " + yakkadrop_args + "\n" + after + "\n";
  }
  // An entry of the installed examples, on this test's directories and
  // binaries, with the test's own variables added.
  std::string ExampleEntry(const std::string& name) {
    std::string text = ReadFile(std::string(YAKKA_SOURCE_DIR) + "/docs/examples/" + name);
    auto replace_all = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    replace_all("/srv/bbs", system_dir_);
    replace_all("/run/yakka", run_dir_);
    replace_all("/usr/bin/", std::string(YAKKA_BIN_DIR) + "/");
    text.insert(text.find('\n') + 1, "export YAKKA_SPEAKER=off YAKKA_LOCKS= SHELL=" + ShellQuote(dir_.file("shell.sh")) + "\n");
    return text;
  }
  // The host runs `entry` with `args`; `host` says how (its directory,
  // argv and environment are set here: the node directory, the entry, none).
  std::unique_ptr<StdioHost> Run(const std::string& entry, std::vector<std::string> args = {"ignored"},
                                 const std::string& shell = "/bin/sh", StdioHostRun host = {},
                                 const std::vector<std::string>& wrapper = {}) {
    dir_.write("entry.sh", entry);
    args.insert(args.begin(), {shell, dir_.file("entry.sh")});
    args.insert(args.begin(), wrapper.begin(), wrapper.end());
    host.directory = node_dir_;
    host.argv = args;
    return std::make_unique<StdioHost>(host);
  }
  // The mode's drop file written, its entry run the host's way.
  std::unique_ptr<StdioHost> RunMode(const HostMode& mode, const std::vector<std::string>& wrapper = {}) {
    dir_.write("bbs/node3/" + mode.drop_file, mode.drop_text);
    return Run(ExampleEntry(mode.entry), mode.args, mode.shell, mode.host, wrapper);
  }
  static std::string Bin(const std::string& name) { return ShellQuote(std::string(YAKKA_BIN_DIR) + "/" + name); }

  std::string List() { return RunCommand("YAKKA_RUN=" + ShellQuote(run_dir_) + " " + Bin("yakkacon") + " 2>&1").out; }
  std::unique_ptr<TmuxSession> Console() {
    return std::make_unique<TmuxSession>(Bin("yakkacon") + " " + std::to_string(kNode),
                                         std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}}, dir_.path());
  }
  static void Sees(TmuxSession& console, const std::string& text) {
    ASSERT_TRUE(console.wait_for(text)) << "console waited for: " << text << "\n" << console.screen_text();
  }
  static void CallerSees(StdioHost& caller, const std::string& text) {
    ASSERT_TRUE(caller.wait_for(text)) << "caller waited for: " << text << "\n" << caller.received();
  }
  void PageTheSysop(StdioHost& caller) {
    CallerSees(caller, "Reason for chat:");
    caller.send("Need a chat\r");
    CallerSees(caller, kYelling);
  }
  // The caller gives up the yell and starts a message: `typed` goes after
  // the proposed subject.
  void ToLineEditor(StdioHost& caller, const std::string& typed) {
    caller.send("q");
    CallerSees(caller, kOffer);
    caller.send("y");
    CallerSees(caller, "Subject : ");
    caller.send(typed + "\r");
    CallerSees(caller, "Enter a empty-line");
  }
  // The caller pages and sends `key` at the yell: it ends the yell as any
  // key does, the page goes unanswered and no sysop action happens.
  void KeyAtTheYell(StdioHost& caller, const CallerKey& key) {
    PageTheSysop(caller);
    caller.send(key.bytes);
    CallerSees(caller, kOffer);
    caller.send("n");
    CallerSees(caller, kBackToBbs);
    EXPECT_EQ(caller.wait_exit(), 0);
    EXPECT_EQ(caller.received().find(kAnswered), std::string::npos) << caller.received();
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
  }
  // The caller pages and the sysop answers from yakkacon.
  std::unique_ptr<TmuxSession> AnsweredOnYakkacon(StdioHost& caller) {
    PageTheSysop(caller);
    EXPECT_TRUE(WaitUntil([&] { return List().find("YELLING") != std::string::npos; })) << List();
    auto console = Console();
    Sees(*console, "Bleep!");
    console->send_keys("Space");
    CallerSees(caller, kAnswered);
    return console;
  }
  // In the chat every key of the caller's reaches the sysop as the caller's
  // text: the chat goes on, nothing hangs up, no shell starts, and the
  // sysop's text still reaches the caller.
  void EveryKeyIsTheCallersInTheChat(StdioHost& caller, TmuxSession& console) {
    int row = 0;
    for (const CallerKey& key : kCallerKeys) {
      SCOPED_TRACE(key.name);
      // The tag's first character may end the caller's escape sequence.
      const std::string tag = "~" + std::to_string(++row) + "k";
      caller.send(key.bytes);
      caller.send(tag);
      Sees(console, tag.substr(1));
      EXPECT_TRUE(caller.running());
    }
    EXPECT_EQ(caller.received().find(kBackToBbs), std::string::npos);
    EXPECT_FALSE(dir_.exists("SHELL-RAN"));
    console.send_literal("still here");
    CallerSees(caller, "still here");
  }
  int PageCount() { return Le16At(dir_.read("bbs/node3/yakka-node3/EXITINFO.BBS"), kExitPageCount); }
  std::string Log() { return dir_.exists("ra/YAKKA.LOG") ? dir_.read("ra/YAKKA.LOG") : ""; }
  bool NodeFree() { return !std::filesystem::exists(run_dir_ + "/node-3.sock"); }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
};

}  // namespace yakka::test
