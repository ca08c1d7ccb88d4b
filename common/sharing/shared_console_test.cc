/*
 * Drives a shared door and its consoles over a real Unix socket, and checks the rules for run
 * directories, peer users and socket names. One thread plays both ends, so the door is stepped by
 * hand: read_all runs a pump before each read and collects bytes, and take then decodes them and
 * applies screens to a CellBuffer. A test opens its door in a temporary run directory, connects
 * consoles and mostly pumps them until quiet before it sends anything that matters. The
 * ConsoleAccess tests need no door.
 */
#include "common/sharing/shared_console.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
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
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// A console on the far side of the socket, reading frames by hand.
class TestConsole {
 public:
  // The hello goes out at once but the door's answer is not awaited, so the caller has to pump the
  // door next. A failed connection is recorded with EXPECT, since ASSERT cannot return from a
  // constructor; fd_ is then negative and the send fails as well.
  TestConsole(const std::string& path, cp::Mode mode, const std::string& term = "", const std::string& account = "") {
    ConsoleAccess access;
    access.own_uid = geteuid();
    std::string error;
    fd_ = ConnectToDoor(path, access, error);
    EXPECT_GE(fd_, 0) << error;
    cp::ConsoleHello hello;
    hello.mode = mode;
    hello.term = term;
    hello.account = account;
    send(cp::FrameType::kConsoleHello, cp::EncodeConsoleHello(hello));
  }
  ~TestConsole() {
    if (fd_ >= 0) close(fd_);
  }
  // A frame has to leave in a single call, because a cut one would put the stream out of step.
  // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a SIGPIPE
  // that ends the test program.
  void send(cp::FrameType type, std::string_view payload) {
    const std::string bytes = cp::EncodeFrame(type, payload);
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what is there into the reader (while the door is serviced by
  // `pump`); the number of bytes read.
  size_t read_all(const std::function<void()>& pump) {
    size_t total = 0;
    // The connection counts as quiet after 20 empty reads in a row, each followed by a wait of at
    // most 1 ms; data starts the count again. The pump runs before each read, so an open
    // connection gives the door at least 20 steps.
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
        poll(&p, 1, 1);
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

// Each test gets a directory of its own. The run directory is only a path inside it, so the door
// itself makes it, except where a test creates it first.
class SharedConsoleTest : public ::testing::Test {
 protected:
  SharedConsoleTest() { run_dir_ = dir_.file("run"); }

  // Node 5 is fixed so that the socket's name is known; an empty node leaves the choice to the
  // door. A door that could not serve is still returned, with the failure recorded.
  std::unique_ptr<SharedConsole> Door(const std::string& node = "5", const Clock* clock = nullptr) {
    auto door = std::make_unique<SharedConsole>(OpenHeadlessConsole(), clock);
    Environment env;
    env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=" + node};
    std::string error;
    EXPECT_TRUE(door->serve(env, "YAKKA test", error)) << error;
    return door;
  }
  // Keys read here are thrown away, so a test that waits for a key needs a loop of its own. The
  // door is captured by reference and must outlive the function.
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
  // The watcher's key goes first: if the door heard it, it should turn up among the two keys
  // collected below.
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

// The door records who answered a page: the key read last says whose it was.
TEST_F(SharedConsoleTest, EachKeySaysWhoTypedIt) {
  auto door = Door();
  TestConsole yakkacon(door->socket_path(), cp::Mode::kAttach);
  // The account makes this the web console in key_source; the other console gives none and is
  // named by its user alone.
  TestConsole relay(door->socket_path(), cp::Mode::kAttach, "", "sysop");
  yakkacon.read_all(Pump(*door));
  relay.read_all(Pump(*door));
  EXPECT_EQ(door->key_source(), "local keyboard");
  const std::string user = UserName(geteuid());
  // The relay connected last but types first, and yakkacon the other way round. A source that
  // stuck to the latest connection would pass the first case and fail the second.
  const struct {
    TestConsole* console;
    std::string who;
  } cases[] = {{&relay, "web console, account sysop (user " + user + ")"}, {&yakkacon, "yakkacon, user " + user}};
  for (const auto& c : cases) {
    c.console->send(cp::FrameType::kKeys, cp::EncodeKeys({Key::Char(' ')}));
    std::optional<Key> key;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!key && std::chrono::steady_clock::now() < deadline) {
      pollfd p{door->input_fd(), POLLIN, 0};
      poll(&p, 1, 50);
      key = door->read_key();
    }
    ASSERT_TRUE(key) << c.who;
    EXPECT_EQ(door->key_source(), c.who);
  }
}

// A console that stops reading never holds the door up and never gets a
// backlog: once it reads again it gets a bounded amount ending in the
// screen as it is now.
// B asks for a program and A types after it: the program is B's, at B's
// TERM; A is told and gets the screen back after; a console that comes
// meanwhile is answered at once.
TEST_F(SharedConsoleTest, ProgramRunsForTheConsoleWhoseKeyAskedWhileTheOthersAreServed) {
  auto door = Door();
  door->screen().put_text(1, 1, "the chat", 0x07);
  TestConsole a(door->socket_path(), cp::Mode::kAttach, "a-term");
  TestConsole b(door->socket_path(), cp::Mode::kAttach, "b-term");
  CellBuffer seen_a, seen_b;
  a.read_all(Pump(*door));
  b.read_all(Pump(*door));
  a.take(seen_a);
  b.take(seen_b);

  b.send(cp::FrameType::kKeys, cp::EncodeKeys({Key::Extended(36)}));
  std::optional<Key> asked;
  for (int i = 0; i < 500 && !asked; ++i) {
    pollfd p{door->input_fd(), POLLIN, 0};
    poll(&p, 1, 10);
    asked = door->read_key();
  }
  ASSERT_EQ(asked, Key::Extended(36));
  a.send(cp::FrameType::kKeys, cp::EncodeKeys({Key::Char('x')}));
  // Pump would not do: it also reads keys, and A's would then be the last one read before suspend
  // instead of B's.
  a.read_all([&] { door->present(); });  // A's key is taken in, not read

  door->suspend();
  EXPECT_GE(door->program_terminal(), 0);
  // A connected first and typed last, yet TERM is B's: the key read decides, not the order of
  // connections or arrivals.
  EXPECT_EQ(door->program_environment(), (std::vector<std::pair<std::string, std::string>>{{"TERM", "b-term"}}));
  const auto serve = [&] { door->serve_while_handed_over(-1, 1); };
  b.read_all(serve);
  std::vector<cp::FrameType> b_types = b.take(seen_b);
  EXPECT_NE(std::find(b_types.begin(), b_types.end(), cp::FrameType::kHandOver), b_types.end());
  a.read_all(serve);
  a.take(seen_a);
  EXPECT_NE(seen_a.row_text(kScreenRows / 2).find("The sysop is running a program"), std::string::npos);

  TestConsole list(door->socket_path(), cp::Mode::kList);
  CellBuffer unused;
  list.read_all(serve);
  const std::vector<cp::FrameType> list_types = list.take(unused);
  EXPECT_NE(std::find(list_types.begin(), list_types.end(), cp::FrameType::kStatus), list_types.end());

  door->resume();
  b.read_all(Pump(*door));
  b_types = b.take(seen_b);
  EXPECT_NE(std::find(b_types.begin(), b_types.end(), cp::FrameType::kTakeBack), b_types.end());
  a.read_all(Pump(*door));
  a.take(seen_a);
  EXPECT_EQ(seen_a.row_text(kScreenRows / 2).find("running a program"), std::string::npos);
  EXPECT_EQ(seen_a.row_text(1).substr(0, 8), "the chat");
  EXPECT_FALSE(door->read_key());  // A's key was for the covered screen
}

TEST_F(SharedConsoleTest, ConnectionWithoutHelloIsClosed) {
  test::FakeClock clock;
  auto door = Door("5", &clock);
  ConsoleAccess access;
  access.own_uid = geteuid();
  std::string error;
  const int silent = ConnectToDoor(door->socket_path(), access, error);
  ASSERT_GE(silent, 0) << error;
  // One step of the door, then what it sent: true once it has closed.
  const auto closed_after_step = [&] {
    door->present();
    char buf[256];
    for (;;) {
      const ssize_t n = recv(silent, buf, sizeof buf, MSG_DONTWAIT);
      // recv gives 0 at end of stream and -1 when an open socket is merely empty, so all waiting
      // bytes are read first and only 0 counts as closed.
      if (n <= 0) return n == 0;
    }
  };
  // The door's own hello says it has taken the connection.
  for (int i = 0; i < 200; ++i) {
    // The connection has to be taken while the clock still stands at its start; taken later, its 2
    // seconds would begin after the advance and the last check would fail.
    door->present();
    pollfd p{silent, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) break;
  }
  clock.advance_ms(1999);
  EXPECT_FALSE(closed_after_step());
  clock.advance_ms(1);
  EXPECT_TRUE(closed_after_step());
  close(silent);
}

// Out of descriptors, waiting connections are closed rather than left
// ready, which would wake the door's every poll.
TEST_F(SharedConsoleTest, AtTheDescriptorLimitConnectionsAreClosedNotLeftWaking) {
  auto door = Door();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  std::vector<int> consoles;
  // The door is not stepped here. connect succeeds on a listening Unix socket before accept, so
  // the four wait in its queue.
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, door->socket_path().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    consoles.push_back(fd);
  }
  // No descriptor left above those open now.
  const int probe = dup(0);
  rlimit tight = old;
  // dup returns the lowest free number, so all below it are taken. If probe is 12, descriptors 0
  // to 11 are open and a limit of 12 allows no new one. Only the soft limit is lowered, which lets
  // the test raise it again.
  tight.rlim_cur = static_cast<rlim_t>(probe);
  close(probe);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  for (int turn = 0; turn < 20; ++turn) door->present();
  pollfd ready{door->input_fd(), POLLIN, 0};
  const int still_ready = poll(&ready, 1, 0);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(still_ready, 0);
  for (int fd : consoles) {
    char buf[64];
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 1000);
    EXPECT_EQ(recv(fd, buf, sizeof buf, MSG_DONTWAIT), 0);  // closed by the door
    close(fd);
  }
  // With descriptors again, consoles are served as before.
  TestConsole later(door->socket_path(), cp::Mode::kList);
  CellBuffer unused;
  later.read_all(Pump(*door));
  const std::vector<cp::FrameType> types = later.take(unused);
  EXPECT_NE(std::find(types.begin(), types.end(), cp::FrameType::kStatus), types.end());
}

TEST_F(SharedConsoleTest, SlowConsoleCatchesUpWithTheCurrentScreenNotABacklog) {
  auto door = Door();
  TestConsole slow(door->socket_path(), cp::Mode::kAttach);
  const auto started = std::chrono::steady_clock::now();
  // Nothing reads from slow during this loop, and the same thread would have to do it, so a door
  // that waited for room in the socket would never return.
  for (int frame = 0; frame < 3000; ++frame) {
    door->write("\x1b[2J");
    // Each row moves on by one letter per frame: row 1 is all B in frame 0 and all C in frame 1.
    // All 25 x 80 = 2000 cells therefore change each time, which at 4 bytes a cell and 3000 frames
    // makes 24 million bytes.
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

TEST_F(SharedConsoleTest, AConsoleAttachingAfterChangesNobodyWatchedIsKeptRight) {
  auto door = Door();
  CellBuffer seen;
  {
    TestConsole first(door->socket_path(), cp::Mode::kAttach);
    door->screen().put_text(1, 1, "x", 0x07);
    first.read_all(Pump(*door));
    first.take(seen);
    EXPECT_EQ(seen.row_text(1)[0], 'x');
  }
  for (int i = 0; i < 5; ++i) Pump(*door)();  // the first console is gone
  // Drawn while no console watched; then back to what the last one was sent.
  door->screen().put_text(1, 1, "y", 0x07);
  Pump(*door)();
  TestConsole second(door->socket_path(), cp::Mode::kAttach);
  CellBuffer second_seen;
  second.read_all(Pump(*door));
  second.take(second_seen);
  EXPECT_EQ(second_seen.row_text(1)[0], 'y');
  // A door that compared with what the first console was last sent would see no change in this x,
  // and the second console would keep its y.
  door->screen().put_text(1, 1, "x", 0x07);
  second.read_all(Pump(*door));
  second.take(second_seen);
  EXPECT_EQ(second_seen.save(), door->screen().save());
}

TEST_F(SharedConsoleTest, WrongVersionIsRefusedAndCloseSaysGoodbye) {
  auto door = Door();
  ConsoleAccess access;
  access.own_uid = geteuid();
  std::string error;
  int fd = ConnectToDoor(door->socket_path(), access, error);
  ASSERT_GE(fd, 0);
  std::string hello = cp::EncodeConsoleHello({});
  // The version is the first byte of the hello. It is changed before framing, so the frame itself
  // stays well formed and only the version is wrong.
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
  // The door is closed, so nothing is pumped; the goodbye already waits in the socket, and end of
  // stream ends the loop.
  attached.read_all([] {});
  attached.take(seen);
  EXPECT_EQ(attached.bye(), "Carrier lost");
  EXPECT_FALSE(std::filesystem::exists(run_dir_ + "/node-5.sock"));
}

TEST_F(SharedConsoleTest, NodesAreClaimedByLockNotBySocketFile) {
  std::filesystem::create_directories(run_dir_);
  // create_directories leaves the mode to the umask, and a directory its group may write could be
  // refused.
  chmod(run_dir_.c_str(), 0700);
  // What a killed door leaves: a socket file nobody listens on.
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = run_dir_ + "/node-1.sock";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind creates the file and close does not remove it. The door below must still get node 1, as
    // no lock is held.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  auto first = Door("");
  EXPECT_EQ(first->node(), 1);
  // Spoilt lock files are passed over like taken nodes.
  std::filesystem::create_directory(run_dir_ + "/node-2.lock");
  std::filesystem::create_symlink("/etc/passwd", run_dir_ + "/node-3.lock");
  auto second = Door("");
  // Node 1 is held by first, and 2 and 3 have spoilt lock files, so 4 is the lowest left.
  EXPECT_EQ(second->node(), 4);

  auto clash = std::make_unique<SharedConsole>(OpenHeadlessConsole());
  Environment env;
  env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=4"};
  std::string error;
  EXPECT_FALSE(clash->serve(env, "YAKKA test", error));
  EXPECT_EQ(error, "node 4 is served by another door");
  env.strings = {"YAKKA_RUN=" + run_dir_, "YAKKA_NODE=0x4"};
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
      // The target has the accepted mode 0700, so only being a link can get the path refused.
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

// Door and consoles judge a directory alike, and a set-group-ID directory
// names the sysop group for both; YAKKA_SYSOP_GROUP must agree with it.
TEST(ConsoleAccess, RunDirectoryGroupAndOwnerAreOneRuleForDoorAndConsole) {
  if (geteuid() != 0) GTEST_SKIP() << "giving directories to other users and groups needs root";
  const group* daemon_group = getgrnam("daemon");
  if (!daemon_group || !getgrnam("bin")) GTEST_SKIP() << "no daemon and bin groups here";
  // getgrnam may reuse its result for each call, so after the look-up of bin daemon_group may no
  // longer describe daemon; it is looked up again.
  const gid_t daemon_gid = getgrnam("daemon")->gr_gid;
  test::TempDir dir;
  // A parent that is not root's: what is in it was not placed by root.
  const std::string foreign_parent = dir.file("foreign");
  std::filesystem::create_directories(foreign_parent);
  ASSERT_EQ(chown(foreign_parent.c_str(), 65534, 65534), 0);
  struct Case {
    const char* name;
    std::string parent;
    mode_t mode;
    uid_t owner;
    const char* group_variable;  // nullptr: unset
    const char* error;           // "" when used
    std::optional<gid_t> sysop_group;
  };
  // The set-group-ID bit makes the difference between 02770, shared with the directory's group,
  // and 0770, refused until the variable names that group. Owner 65534 is accepted where the
  // parent is root's and refused under the foreign parent.
  const Case cases[] = {
      {"shared", dir.path(), 02770, 0, nullptr, "", daemon_gid},
      {"shared, agreeing", dir.path(), 02770, 0, "daemon", "", daemon_gid},
      {"shared, disagreeing", dir.path(), 02770, 0, "bin", " is shared with group daemon, but YAKKA_SYSOP_GROUP is bin",
       std::nullopt},
      {"group writable", dir.path(), 0770, 0, nullptr, " may be written by a group other than the sysop group",
       std::nullopt},
      {"group writable, named", dir.path(), 0770, 0, "daemon", "", daemon_gid},
      {"unknown group", dir.path(), 0700, 0, "no-such-group-here", "YAKKA_SYSOP_GROUP names no group", std::nullopt},
      {"given by root", dir.path(), 02750, 65534, nullptr, "", daemon_gid},
      {"another user's", foreign_parent, 0700, 65534, nullptr, " belongs to another user", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string path = c.parent + "/" + c.name;
    std::filesystem::create_directories(path);
    ASSERT_EQ(chown(path.c_str(), c.owner, daemon_gid), 0);
    // Set after chown, which may clear the set-group-ID bit.
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    Environment env;
    env.strings = {"YAKKA_RUN=" + path};
    if (c.group_variable) env.strings.push_back(std::string("YAKKA_SYSOP_GROUP=") + c.group_variable);
    const RunDirectory door = OpenRunDirectory(env), console = FindRunDirectory(env);
    EXPECT_EQ(door.path, console.path) << c.name;
    EXPECT_EQ(door.error, console.error) << c.name;
    // The path is empty exactly when an error is expected. An empty c.error is found in any
    // string, so for accepted directories the check after this one says nothing and this one
    // decides.
    EXPECT_EQ(door.path.empty(), *c.error != '\0') << c.name << ": " << door.error;
    EXPECT_NE(door.error.find(c.error), std::string::npos) << c.name << ": " << door.error;
    EXPECT_EQ(door.access.sysop_group, c.sysop_group) << c.name;
  }
}

TEST(ConsoleAccess, AllowsOwnUserRootAndTheRunDirectorysOwnerOnly) {
  ConsoleAccess access;
  access.own_uid = 1000;
  access.directory_owner = 1001;
  const std::pair<uid_t, bool> cases[] = {{1000, true}, {0, true}, {1001, true}, {1002, false}, {65534, false}};
  for (auto [uid, allowed] : cases) EXPECT_EQ(access.allows(uid, 100), allowed) << uid;
  // The sysop group lets in its members by their primary group too.
  access.sysop_group = 4242;
  // User 1002 was refused above and is let in by group 4242 alone.
  EXPECT_TRUE(access.allows(1002, 4242));
  EXPECT_FALSE(access.allows(1002, 100));
}

TEST(ConsoleAccess, SocketNamesGiveTheirNode) {
  // 0 means no node. The range ends at 65535; a leading zero is refused, so a node has one
  // spelling, and the whole name must match, prefix and ending included.
  const std::pair<const char*, int> cases[] = {
      {"node-1.sock", 1}, {"node-65535.sock", 65535}, {"node-65536.sock", 0}, {"node-01.sock", 0},
      {"node-.sock", 0},  {"node-3.lock", 0},         {"node-3x.sock", 0},    {"xnode-3.sock", 0},
  };
  for (auto [name, node] : cases) EXPECT_EQ(NodeOfSocketName(name), node) << name;
}

}  // namespace
}  // namespace yakka
