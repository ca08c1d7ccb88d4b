#include "common/sharing/shared_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>

#include "common/sharing/console_socket.h"
#include "common/console/headless_console.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// A console on the far side of the socket, reading frames by hand.
class TestConsole {
 public:
  TestConsole(const std::string& path, cp::Mode mode) {
    ConsoleAccess access;
    access.own_uid = geteuid();
    std::string error;
    fd_ = ConnectToDoor(path, access, error);
    EXPECT_GE(fd_, 0) << error;
    cp::ConsoleHello hello;
    hello.mode = mode;
    send(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello(hello));
  }
  ~TestConsole() {
    if (fd_ >= 0) close(fd_);
  }
  void send(cp::FrameType type, std::string_view payload) {
    const std::string bytes = cp::EncodeFrame(type, payload);
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what is there into the reader (while the door is serviced by
  // `pump`); the number of bytes read.
  size_t read_all(const std::function<void()>& pump) {
    size_t total = 0;
    for (int idle = 0; idle < 20;) {
      pump();
      char buf[65536];
      ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
        total += static_cast<size_t>(n);
        idle = 0;
      } else {
        if (n == 0) break;
        ++idle;
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 5);
      }
    }
    return total;
  }
  // Applies every screen frame; the types of all frames in order.
  std::vector<cp::FrameType> take(CellBuffer& screen) {
    std::vector<cp::FrameType> types;
    while (std::optional<cp::Frame> frame = reader_.next()) {
      types.push_back(frame->type);
      if (frame->type == cp::FrameType::kScreen || frame->type == cp::FrameType::kUpdate) {
        EXPECT_TRUE(receiver_.apply(*frame, screen));
      }
      if (frame->type == cp::FrameType::kBye) bye_ = frame->payload;
    }
    return types;
  }
  const std::string& bye() const { return bye_; }

 private:
  int fd_ = -1;
  cp::FrameReader reader_{cp::FrameReader::Side::kConsoleReads};
  cp::ScreenReceiver receiver_;
  std::string bye_;
};

class SharedConsoleTest : public ::testing::Test {
 protected:
  SharedConsoleTest() { run_dir_ = dir_.file("run"); }

  std::unique_ptr<SharedConsole> Door(const std::string& node = "5") {
    auto door = std::make_unique<SharedConsole>(OpenHeadlessConsole());
    Environment env;
    env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=" + node};
    std::string error;
    EXPECT_TRUE(door->serve(env, "YAKKA test", error)) << error;
    return door;
  }
  static std::function<void()> Pump(SharedConsole& door) {
    return [&door] {
      door.present();
      while (door.read_key()) {
      }
    };
  }

  test::TempDir dir_;
  std::string run_dir_;
};

TEST_F(SharedConsoleTest, AttachedKeysAreLocalKeysAndWatchersAreNotHeard) {
  auto door = Door();
  TestConsole attached(door->socket_path(), cp::Mode::kAttach);
  TestConsole watcher(door->socket_path(), cp::Mode::kWatch);
  CellBuffer seen;
  attached.read_all(Pump(*door));
  watcher.read_all(Pump(*door));
  watcher.send(cp::FrameType::kKeys, cp::EncodeKeys({Key::Char('w')}));
  attached.send(cp::FrameType::kKeys, cp::EncodeKeys({Key::Char('a'), Key::Extended(scan::kF1)}));
  std::vector<Key> got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{door->input_fd(), POLLIN, 0};
    poll(&p, 1, 50);
    while (std::optional<Key> key = door->read_key()) got.push_back(*key);
  }
  EXPECT_EQ(got, (std::vector<Key>{Key::Char('a'), Key::Extended(scan::kF1)}));

  // The bell written on the door's screen rings on every console.
  attached.take(seen);
  watcher.take(seen);
  door->write("\a");
  for (TestConsole* console : {&attached, &watcher}) {
    console->read_all(Pump(*door));
    const std::vector<cp::FrameType> types = console->take(seen);
    EXPECT_NE(std::find(types.begin(), types.end(), cp::FrameType::kBell), types.end());
  }
}

// A console that stops reading never holds the door up and never gets a
// backlog: once it reads again it gets a bounded amount ending in the
// screen as it is now.
TEST_F(SharedConsoleTest, SlowConsoleCatchesUpWithTheCurrentScreenNotABacklog) {
  auto door = Door();
  TestConsole slow(door->socket_path(), cp::Mode::kAttach);
  const auto started = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 3000; ++frame) {
    door->write("\x1b[2J");
    for (int row = 1; row <= 25; ++row)
      door->screen().put_text(row, 1, std::string(80, static_cast<char>('A' + (frame + row) % 26)), 0x1F);
    door->present();
    while (door->read_key()) {
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  CellBuffer seen;
  const size_t bytes = slow.read_all(Pump(*door));
  slow.take(seen);
  // 3000 whole-screen changes would be 24 MB.
  EXPECT_LT(bytes, 2 * 1024 * 1024u);
  EXPECT_EQ(seen.save(), door->screen().save());
}

TEST_F(SharedConsoleTest, WrongVersionIsRefusedAndCloseSaysGoodbye) {
  auto door = Door();
  ConsoleAccess access;
  access.own_uid = geteuid();
  std::string error;
  int fd = ConnectToDoor(door->socket_path(), access, error);
  ASSERT_GE(fd, 0);
  std::string hello = cp::EncodeConsoleHello({});
  hello[0] = static_cast<char>(cp::kVersion + 1);
  std::string bytes = cp::EncodeFrame(cp::FrameType::kConsoleHello, hello);
  ASSERT_GT(::send(fd, bytes.data(), bytes.size(), 0), 0);
  std::string got;
  for (int i = 0; i < 100 && got.find("version") == std::string::npos; ++i) {
    door->read_key();
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    usleep(5000);
  }
  EXPECT_NE(got.find("This door speaks console protocol version 1."), std::string::npos);
  close(fd);

  TestConsole attached(door->socket_path(), cp::Mode::kAttach);
  CellBuffer seen;
  attached.read_all(Pump(*door));
  door->close("Carrier lost");
  attached.read_all([] {});
  attached.take(seen);
  EXPECT_EQ(attached.bye(), "Carrier lost");
  EXPECT_FALSE(std::filesystem::exists(run_dir_ + "/node-5.sock"));
}

TEST_F(SharedConsoleTest, NodesAreClaimedByLockNotBySocketFile) {
  std::filesystem::create_directories(run_dir_);
  chmod(run_dir_.c_str(), 0700);
  // What a killed door leaves: a socket file nobody listens on.
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = run_dir_ + "/node-1.sock";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  auto first = Door("");
  EXPECT_EQ(first->node(), 1);
  auto second = Door("");
  EXPECT_EQ(second->node(), 2);

  auto clash = std::make_unique<SharedConsole>(OpenHeadlessConsole());
  Environment env;
  env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=2"};
  std::string error;
  EXPECT_FALSE(clash->serve(env, "YAKKA test", error));
  EXPECT_EQ(error, "node 2 is served by another door");
  env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=0x2"};
  EXPECT_FALSE(clash->serve(env, "YAKKA test", error));
}

TEST(ConsoleAccess, RunDirectoryMustBeOursAndClosedToOthers) {
  test::TempDir dir;
  struct Case {
    const char* name;
    mode_t mode;
    bool link;
    bool accepted;
  };
  const Case cases[] = {
      {"private", 0700, false, true},
      {"readable by all", 0755, false, true},
      {"writable by all", 0777, false, false},
      {"writable by its group", 0770, false, false},
      {"a link", 0700, true, false},
  };
  for (const Case& c : cases) {
    const std::string target = dir.file(std::string(c.name) + "-target");
    std::filesystem::create_directories(target);
    chmod(target.c_str(), c.mode);
    std::string path = target;
    if (c.link) {
      path = dir.file(std::string(c.name) + "-link");
      std::filesystem::create_directory_symlink(target, path);
    }
    Environment env;
    env.strings = {"YAKKA_RUN=" + path};
    const RunDirectory run = OpenRunDirectory(env);
    EXPECT_EQ(run.path == path, c.accepted) << c.name << ": " << run.error;
  }
  // Missing: made, private.
  Environment env;
  env.strings = {"YAKKA_RUN=" + dir.file("fresh")};
  const RunDirectory run = OpenRunDirectory(env);
  ASSERT_EQ(run.path, dir.file("fresh")) << run.error;
  struct stat st;
  ASSERT_EQ(stat(dir.file("fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(ConsoleAccess, AllowsOwnUserRootAndTheRunDirectorysOwnerOnly) {
  ConsoleAccess access;
  access.own_uid = 1000;
  access.directory_owner = 1001;
  const std::pair<uid_t, bool> cases[] = {{1000, true}, {0, true}, {1001, true}, {1002, false}, {65534, false}};
  for (auto [uid, allowed] : cases) EXPECT_EQ(access.allows(uid, 100), allowed) << uid;
  // The sysop group lets in its members by their primary group too.
  access.sysop_group = 4242;
  EXPECT_TRUE(access.allows(1002, 4242));
  EXPECT_FALSE(access.allows(1002, 100));
}

TEST(ConsoleAccess, SocketNamesGiveTheirNode) {
  const std::pair<const char*, int> cases[] = {
      {"node-1.sock", 1}, {"node-65535.sock", 65535}, {"node-65536.sock", 0}, {"node-01.sock", 0},
      {"node-.sock", 0},  {"node-3.lock", 0},         {"node-3x.sock", 0},    {"xnode-3.sock", 0},
  };
  for (auto [name, node] : cases) EXPECT_EQ(NodeOfSocketName(name), node) << name;
}

}  // namespace
}  // namespace yakka
