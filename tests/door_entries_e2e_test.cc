// The door entries of docs/examples as the sysop installs them, each
// started the way its kind of host starts it (the stand-in host spawns it
// on a pty of its own), on node 7: the door serves node 7's socket,
// yakkacon finds it there, the page alert names node 7. And a table of
// callers, UTF-8 and CP437 terminals typing accents, box drawing, a box
// before an accent and Greek, through every entry: the reason for chat
// the sysop sees is what the caller typed.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/support/host_files.h"
#include "tests/support/process.h"
#include "tests/support/stdio_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

using namespace std::chrono_literals;

constexpr int kNode = 7;
constexpr const char* kYelling = "press a key to quit yelling...";

// A caller on a socket the door was handed or connected: reads what the
// door sends (telnet negotiation and all) and types raw bytes.
class SocketCaller {
 public:
  explicit SocketCaller(int fd) : fd_(fd) {}
  ~SocketCaller() { hang_up(); }
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;
  void send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // `also` runs while waiting: the host's pty, which nobody else reads.
  bool wait_for(const std::string& text, const std::function<void()>& also) {
    return WaitUntil([&] {
      also();
      char buf[4096];
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) wire_.append(buf, static_cast<size_t>(n));
      }
      return wire_.find(text) != std::string::npos;
    });
  }
  const std::string& wire() const { return wire_; }
  void hang_up() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string wire_;
};

// The entry under test and how its host starts it.
enum class Kind { kStdioHost, kDoor32Handle, kSocketDoor, kRaStyle };

struct EntryCase {
  const char* file;  // under docs/examples
  Kind kind;
  // Whether the host turns the door's output into UTF-8 for the caller, so
  // that the door's probe moves any caller's cursor two columns.
  bool host_transcodes;
};

constexpr EntryCase kEntries[] = {
    {"stdio-host/yakka-door.sh", Kind::kStdioHost, true},
    {"door32-handle/yakka-door.sh", Kind::kDoor32Handle, false},
    {"socket-door/yakka-door.sh", Kind::kSocketDoor, false},
    {"ra-style/yakka-node.sh", Kind::kRaStyle, false},
};

// What callers type, as a UTF-8 and as a CP437 terminal sends it.
struct Text {
  const char* what;
  std::string utf8;
  std::string cp437;
};

const Text kTexts[] = {
    {"accents", "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9", "Gr\x81\xE1" "e, caf\x82"},
    {"box drawing", "\xE2\x95\x90\xE2\x95\x97 box", "\xCD\xBB box"},
    {"a box, then an accent", "\xE2\x94\x9C\xC3\xA9t\xC3\xA9", "\xC3\x82t\x82"},
    {"Greek", "\xCE\xB1\xCF\x83\xCF\x84", "\xE0\xE5\xE7"},
};

class DoorEntriesE2eTest : public ::testing::Test {
 protected:
  DoorEntriesE2eTest()
      : system_dir_(dir_.file("srv/yakka")), node_dir_(dir_.file("srv/node7")), run_dir_(dir_.file("run")) {
    host_.config.yell_seconds = 60;
    host_.config.max_pages = 99;
    host_.control_file = "REASON\r\n";
    host_.baud = 38400;  // DORINFO1.DEF of a caller on line, for the RA-style entry
    std::filesystem::create_directories(system_dir_);
    std::filesystem::create_directories(node_dir_);
    host_.write(system_dir_, node_dir_);
    mkdir(run_dir_.c_str(), 0700);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    listen(listener_, 4);
    socklen_t size = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = std::to_string(ntohs(addr.sin_port));
  }
  ~DoorEntriesE2eTest() override { close(listener_); }

  // The entry as installed, on this test's directories and binaries, with
  // a page alert that writes down the node it is told.
  std::string Entry(const std::string& file) {
    std::string text = ReadFile(std::string(YAKKA_SOURCE_DIR) + "/docs/examples/" + file);
    auto replace_all = [&](const std::string& from, const std::string& to) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    };
    // The node directories first: they are in the system directory.
    replace_all("/srv/bbs/node", dir_.file("srv/node"));
    replace_all("/srv/bbs", system_dir_);
    replace_all("/run/yakka", run_dir_);
    replace_all("/usr/bin/", std::string(YAKKA_BIN_DIR) + "/");
    text.insert(text.find('\n') + 1, "export YAKKA_SPEAKER=off YAKKA_LOCKS= YAKKA_PAGE_ALERT='printf %s \"$YAKKA_NODE\" > " +
                                         ShellQuote(dir_.file("alerted")) + "'\n");
    return text;
  }

  // The host starts the entry: the caller on its pty, or on a socket the
  // entry is handed (descriptor 5 of DOOR32.SYS, 3 of the RA-style entry)
  // or connects itself.
  std::unique_ptr<StdioHost> Start(const EntryCase& entry) {
    dir_.write("entry.sh", Entry(entry.file));
    const std::string script = ShellQuote(dir_.file("entry.sh"));
    std::string door32 = StdioHostDoor32Sys("Anna Caller", kNode);
    std::vector<std::string> argv;
    switch (entry.kind) {
      case Kind::kStdioHost:
        argv = {"/bin/sh", dir_.file("entry.sh"), "door32.sys", std::to_string(kNode)};
        break;
      case Kind::kDoor32Handle:
        door32.replace(door32.find("\r\n-1\r\n"), 6, "\r\n5\r\n");
        argv = {"/bin/bash", "-c", "exec 5<>/dev/tcp/127.0.0.1/" + port_ + " && exec /bin/sh " + script + " door32.sys 7"};
        break;
      case Kind::kSocketDoor:
        // Such a host's DOOR32.SYS names a handle of its own, not the door's.
        door32.replace(door32.find("\r\n-1\r\n"), 6, "\r\n9\r\n");
        argv = {"/bin/bash", dir_.file("entry.sh"), "door32.sys", std::to_string(kNode), port_};
        break;
      case Kind::kRaStyle:
        argv = {"/bin/bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/" + port_ + " && exec /bin/sh " + script + " 7 3"};
        break;
    }
    dir_.write("srv/node7/door32.sys", door32);
    StdioHostRun run;
    run.directory = node_dir_;
    run.argv = argv;
    return std::make_unique<StdioHost>(run);
  }

  std::string List() { return RunCommand("YAKKA_RUN=" + ShellQuote(run_dir_) + " " + YAKKA_BIN_DIR + "/yakkacon 2>&1").out; }

  TempDir dir_;
  std::string system_dir_, node_dir_, run_dir_;
  HostSystem host_;
  int listener_ = -1;
  std::string port_;
};

TEST_F(DoorEntriesE2eTest, EveryEntryGivesNode7AndEveryCallersTextArrivesWhole) {
  for (const EntryCase& entry : kEntries) {
    for (const Text& text : kTexts) {
      for (const bool utf8_terminal : {true, false}) {
        SCOPED_TRACE(std::string(entry.file) + ", " + (utf8_terminal ? "UTF-8" : "CP437") + " caller, " + text.what);
        std::filesystem::remove(dir_.file("alerted"));
        auto host = Start(entry);
        std::unique_ptr<SocketCaller> line;
        if (entry.kind != Kind::kStdioHost) {
          pollfd p{listener_, POLLIN, 0};
          ASSERT_EQ(poll(&p, 1, 10000), 1) << host->received();
          line = std::make_unique<SocketCaller>(accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
        }
        auto drain = [&] { host->received(); };
        auto caller_sees = [&](const std::string& bytes) {
          return line ? line->wait_for(bytes, drain) : host->wait_for(bytes);
        };
        auto caller_types = [&](const std::string& bytes) { line ? line->send(bytes) : host->send(bytes); };
        auto wire = [&] { return ShellQuote(line ? line->wire() : host->received()); };

        // The probe: one UTF-8 character between two cursor reports. A
        // host that transcodes the door's output makes it two columns.
        ASSERT_TRUE(caller_sees("\x1b[6n\xC3\xA9\x1b[6n")) << wire();
        const bool door_sends_utf8 = utf8_terminal && !entry.host_transcodes;
        caller_types(std::string("\x1b[5;1R\x1b[5;") + (door_sends_utf8 ? "2R" : "3R"));
        ASSERT_TRUE(caller_sees("Reason for chat:")) << wire();
        caller_types("Need a chat\r");
        ASSERT_TRUE(caller_sees(kYelling)) << wire();

        // Node 7 everywhere: the list, the socket, the alert, the console.
        const std::string list = List();
        EXPECT_NE(list.find("   7  Anna Caller"), std::string::npos) << list;
        EXPECT_TRUE(std::filesystem::exists(run_dir_ + "/node-7.sock"));
        ASSERT_TRUE(WaitUntil([&] { return dir_.exists("alerted"); })) << "no page alert";
        EXPECT_EQ(dir_.read("alerted"), "7");
        TmuxSession console(ShellQuote(std::string(YAKKA_BIN_DIR) + "/yakkacon") + " 7",
                            std::map<std::string, std::string>{{"YAKKA_RUN", run_dir_}}, dir_.path());
        ASSERT_TRUE(console.wait_for("Bleep!")) << console.screen_text();
        console.send_keys("Space");
        ASSERT_TRUE(caller_sees("this is Joe speaking")) << wire();

        // The chat: the sysop sees what was typed, and the caller's echo
        // is that text in the code the door sends.
        caller_types(utf8_terminal ? text.utf8 : text.cp437);
        caller_types("!");
        EXPECT_TRUE(console.wait_for(text.utf8 + "!")) << console.screen_text();
        EXPECT_TRUE(caller_sees((door_sends_utf8 ? text.utf8 : text.cp437) + "!")) << wire();
        console.send_keys("Escape");
        EXPECT_TRUE(caller_sees("Back to the BBS...")) << wire();
        if (line) line->hang_up();
        EXPECT_TRUE(host->wait_exit().has_value());
      }
    }
  }
}

}  // namespace
}  // namespace yakka::test
