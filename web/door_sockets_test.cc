// yakkaweb's side of the console protocol against a door played by the
// test on a real Unix socket in a scratch run directory.
#include "web/door_sockets.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// A door's listening socket; accept() gives the test the door's end.
class FakeDoor {
 public:
  // The socket already listens when the constructor returns, so the kernel queues a console's
  // connection before accept_console() is called. That lets a test play both ends from one thread.
  FakeDoor(const std::string& dir, int node) {
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = ConsoleSocketPath(dir, node);
    // The extra byte is the terminating zero. The scratch directory's path has to be short enough
    // for the whole to fit in sun_path.
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listen_fd_, 4), 0);
  }
  ~FakeDoor() {
    if (fd_ >= 0) ::close(fd_);
    ::close(listen_fd_);
  }
  // Blocks until a connection is queued, so list() or attach() has to run first. An earlier
  // connection is dropped, so one FakeDoor can serve an attached console and then the list.
  void accept_console() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::accept(listen_fd_, nullptr, nullptr);
    ASSERT_GE(fd_, 0);
    // A fresh reader, so that half a frame left from the previous connection is not joined to the
    // bytes of this one.
    reader_ = cp::FrameReader(cp::FrameReader::Side::kDoorReads);
  }
  void send(cp::FrameType type, std::string_view payload) {
    std::string frame = cp::EncodeFrame(type, payload);
    ASSERT_EQ(::write(fd_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  // For bytes that are frames already, such as those ScreenSender makes; send() would wrap them a
  // second time.
  void send_raw(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    ::close(fd_);
    // Keeps the destructor and the next accept_console() from closing the same descriptor number
    // again, which may belong to something else by then.
    fd_ = -1;
  }
  // The next frame the console sent, waiting up to a second.
  std::optional<cp::Frame> next() {
    for (int i = 0; i < 100; ++i) {
      // The reader is asked before the socket: two frames that arrived in one read come out on two
      // calls, the second without any poll.
      if (auto f = reader_.next()) return f;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      // A console that closed ends the wait at once, but frames it sent before closing have been
      // read by then.
      if (n <= 0) return std::nullopt;
      reader_.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    return std::nullopt;
  }

 private:
  int listen_fd_ = -1;
  int fd_ = -1;
  cp::FrameReader reader_{cp::FrameReader::Side::kDoorReads};
};

// Everything runs on the test's own thread: DoorSockets does its work inside list(), attach() and
// read_ready(), so a test sends as the door, then calls one of these to have it noticed.
class DoorSocketsTest : public ::testing::Test {
 protected:
  DoorSocketsTest()
      : clock_(), log_(dir_.file("web.log"), clock_), doors_(Environment{{"YAKKA_RUN=" + dir_.path()}}, log_) {}

  // Waits until the attached door's frames have been read.
  static void Read(AttachedDoor& door, const std::function<bool()>& done) {
    // `done` is asked before each wait. One that stays false makes this a drain: it reads whatever
    // comes until a hundred rounds are over, about a second when the door is quiet, or until the
    // door ends.
    for (int i = 0; i < 100 && !done(); ++i) {
      pollfd p{door.fd(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0 && !door.read_ready()) return;
    }
  }

  // True once the attached door has ended, within a second.
  static bool ReadsToTheEnd(AttachedDoor& door) {
    for (int i = 0; i < 100; ++i) {
      pollfd p{door.fd(), POLLIN, 0};
      // Only a false from read_ready() counts as the end; a quiet door just uses up the rounds.
      if (::poll(&p, 1, 10) > 0 && !door.read_ready()) return true;
    }
    return false;
  }

  // The order matters: the log lies in the directory and the doors hold a reference to the log, so
  // each is built after what it uses and destroyed before it.
  test::TempDir dir_;
  SystemClock clock_;
  RequestLog log_;
  DoorSockets doors_;
};

TEST_F(DoorSocketsTest, ListsEachDoorByItsStatusAndForgetsDoorsThatEnd) {
  FakeDoor door(dir_.path(), 3);
  // This first call is also what connects, which is why accept_console() below finds a connection
  // waiting.
  EXPECT_TRUE(doors_.list().empty());  // connected, nothing said yet
  door.accept_console();
  auto hello = door.next();
  ASSERT_TRUE(hello);
  ASSERT_EQ(hello->type, cp::FrameType::kConsoleHello);
  EXPECT_EQ(cp::DecodeConsoleHello(hello->payload)->mode, cp::Mode::kList);

  cp::NodeStatus status;
  status.node = 3;
  status.stage = cp::Stage::kYell;
  status.yelling = true;
  status.seconds_in_door = 61;
  status.caller = "Anna Caller";
  status.city = "Lund";
  status.reason = "modem";
  door.send(cp::FrameType::kDoorHello, cp::EncodeDoorHello({}));
  door.send(cp::FrameType::kStatus, cp::EncodeStatus(status));
  std::vector<DoorSummary> list;
  // Each list() reads only what has arrived by then, so it is asked again every 5 ms, for half a
  // second at most.
  for (int i = 0; i < 100 && list.empty(); ++i) {
    ::usleep(5000);
    list = doors_.list();
  }
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].node, 3);
  EXPECT_EQ(list[0].caller, "Anna Caller");
  EXPECT_EQ(list[0].city, "Lund");
  EXPECT_EQ(list[0].stage, "yell");
  EXPECT_EQ(list[0].reason, "modem");
  EXPECT_TRUE(list[0].yelling);
  // At least 61, not exactly: the list counts on from the moment the status came in, and a slow
  // run may add a second.
  EXPECT_GE(list[0].seconds_in_door, 61);

  // The hang-up ends the conversation, and removing the path keeps a later rescan from finding the
  // socket, which still listens, and connecting to it anew.
  door.hang_up();
  ::unlink(ConsoleSocketPath(dir_.path(), 3).c_str());
  for (int i = 0; i < 100 && !list.empty(); ++i) {
    ::usleep(5000);
    list = doors_.list();
  }
  EXPECT_TRUE(list.empty());
}

TEST_F(DoorSocketsTest, AttachedTheScreenFollowsAndKeysGoAsPcKeys) {
  FakeDoor door(dir_.path(), 1);
  std::string error;
  // Succeeds before the door has accepted or said anything; what the door answers is found out
  // later, in read_ready().
  std::unique_ptr<AttachedDoor> attached = doors_.attach(1, "sysop", false, &error);
  ASSERT_TRUE(attached) << error;
  door.accept_console();
  auto hello = door.next();
  ASSERT_TRUE(hello);
  EXPECT_EQ(cp::DecodeConsoleHello(hello->payload)->mode, cp::Mode::kAttach);
  // The door records which account answered.
  EXPECT_EQ(cp::DecodeConsoleHello(hello->payload)->account, "sysop");

  CellBuffer screen;
  screen.put_text(2, 3, "Hello", 0x1E);
  cp::ScreenSender sender;
  door.send(cp::FrameType::kDoorHello, cp::EncodeDoorHello({}));
  std::string frame = sender.frame_for(screen, {});
  door.send_raw(frame);
  door.send(cp::FrameType::kBell, "");
  Read(*attached, [&] { return attached->screen_generation() > 0; });
  // Columns count from 1 and the row's text from 0, so text put at column 3 starts at offset 2.
  EXPECT_EQ(attached->screen().row_text(2).substr(2, 5), "Hello");
  EXPECT_EQ(attached->screen().at(2, 3).attr, 0x1E);
  // The bell was sent after the screen and may not have been in the same read, so the rest is
  // drained before asking for it.
  Read(*attached, [&] { return false; });
  EXPECT_TRUE(attached->take_bell());
  // Taking the bell clears it, so one ring is reported once.
  EXPECT_FALSE(attached->take_bell());

  // Alt-K, F1, an arrow, a CP437 letter typed as UTF-8, and a lone Escape
  // at the end of the message.
  ASSERT_TRUE(attached->send_keys("\x1bk\x1bOP\x1b[A\xC3\xA9\x1b"));
  auto keys = door.next();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->type, cp::FrameType::kKeys);
  // Eleven bytes make five keys in one frame. The two bytes C3 A9 become the single CP437 code
  // 0x82, and the last Escape counts as a key of its own because nothing follows it in the
  // message.
  EXPECT_EQ(*cp::DecodeKeys(keys->payload),
            (std::vector<Key>{Key::Extended(AltScanCode('k')), Key::Extended(scan::kF1),
                              Key::Extended(scan::kUp), Key::Char(0x82), Key::Char(27)}));
  attached.reset();  // detaching says so
  // The frame can still be read although the console's end is closed: a Unix socket delivers what
  // was sent before it reports the end.
  auto detach = door.next();
  ASSERT_TRUE(detach);
  EXPECT_EQ(detach->type, cp::FrameType::kDetach);
}

TEST_F(DoorSocketsTest, AHandedOverProgramGetsRawBytesAndTheDoorsByeEndsIt) {
  FakeDoor door(dir_.path(), 2);
  std::string error;
  std::unique_ptr<AttachedDoor> attached = doors_.attach(2, "sysop", false, &error);
  ASSERT_TRUE(attached) << error;
  door.accept_console();
  ASSERT_TRUE(door.next());  // hello
  door.send(cp::FrameType::kHandOver, "");
  door.send(cp::FrameType::kOutput, "$ \xE2\x94");
  Read(*attached, [&] { return false; });
  EXPECT_EQ(attached->take_output(), "$ \xE2\x94");  // bytes as they came, a cut UTF-8 included
  // The same three arrow bytes became one extended key in the test above. After the hand-over they
  // pass through untranslated, in a kInput frame instead of kKeys.
  ASSERT_TRUE(attached->send_keys("ls\x1b[A\r"));
  auto input = door.next();
  ASSERT_TRUE(input);
  EXPECT_EQ(input->type, cp::FrameType::kInput);
  EXPECT_EQ(input->payload, "ls\x1b[A\r");
  door.send(cp::FrameType::kTakeBack, "");
  Read(*attached, [&] { return false; });
  // The take-back asks for one redraw, and taking it clears the request.
  EXPECT_TRUE(attached->take_redraw());
  EXPECT_FALSE(attached->take_redraw());

  door.send(cp::FrameType::kBye, "Carrier lost");
  EXPECT_TRUE(ReadsToTheEnd(*attached));
  EXPECT_EQ(attached->ended_reason(), "Carrier lost");
  // Once ended, the console refuses keys instead of writing to a door that said goodbye.
  EXPECT_FALSE(attached->send_keys("x"));
}

TEST_F(DoorSocketsTest, AWatchingConsoleSaysSoInItsHello) {
  FakeDoor door(dir_.path(), 3);
  std::string error;
  std::unique_ptr<AttachedDoor> attached = doors_.attach(3, "watcher", true, &error);
  ASSERT_TRUE(attached) << error;
  door.accept_console();
  auto hello = door.next();
  ASSERT_TRUE(hello);
  // Only the last flag of attach() differs from an answering console; the account is sent in both
  // cases.
  EXPECT_EQ(cp::DecodeConsoleHello(hello->payload)->mode, cp::Mode::kWatch);
  EXPECT_EQ(cp::DecodeConsoleHello(hello->payload)->account, "watcher");
}

TEST_F(DoorSocketsTest, NoDoorOnTheNodeAndDamagedFramesEndTheConsole) {
  std::string error;
  // Nothing was ever bound for node 9, so attach() itself fails and has to give a reason.
  EXPECT_FALSE(doors_.attach(9, "sysop", false, &error));
  EXPECT_FALSE(error.empty());

  FakeDoor door(dir_.path(), 4);
  std::unique_ptr<AttachedDoor> attached = doors_.attach(4, "sysop", false, &error);
  ASSERT_TRUE(attached) << error;
  door.accept_console();
  ASSERT_TRUE(door.next());
  // An update before any whole screen cannot be drawn.
  door.send(cp::FrameType::kUpdate, std::string("\x01\x01\x01\x00\x01\x01\x01\x41\x07", 9));
  // The connection is still open here; it is the frame that cannot be applied which makes
  // read_ready() return false.
  EXPECT_TRUE(ReadsToTheEnd(*attached));
  EXPECT_EQ(attached->ended_reason(), "The door sent a damaged screen");
}

// The list is read when the descriptor says so: a socket that appears, a
// door's status as it comes, and a socket that refused at first (a door
// binds before it listens) tried again without any other change.
TEST_F(DoorSocketsTest, TheDescriptorWakesForDoorsAndTheirStatusAndARefusingSocketIsTriedAgain) {
  // Looks without taking anything: the list() after each wake clears it, so the next call answers
  // for something new. The 2000 ms leave room for a retry at the slower pace, kRetryMs, 1000 ms.
  const auto wakes = [&] {
    pollfd p{doors_.events_fd(), POLLIN, 0};
    return ::poll(&p, 1, 2000) > 0;
  };
  ASSERT_TRUE(wakes());  // the first look
  EXPECT_TRUE(doors_.list().empty());
  pollfd idle{doors_.events_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&idle, 1, 50), 0);  // nothing happens, nothing wakes it

  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = ConsoleSocketPath(dir_.path(), 4);
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  // Binding creates the path, which wakes the watch, but connecting is refused until listen()
  // below.
  ASSERT_EQ(::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_TRUE(wakes());
  EXPECT_TRUE(doors_.list().empty());
  ASSERT_EQ(::listen(listen_fd, 4), 0);
  // The retry connects (the log beside the sockets wakes it too).
  pollfd connected{listen_fd, POLLIN, 0};
  // A listening socket turns readable when a connection is queued, so the loop stops as soon as a
  // retry got through and accept() need not wait.
  for (int i = 0; i < 20 && ::poll(&connected, 1, 0) == 0; ++i) {
    ASSERT_TRUE(wakes());
    doors_.list();
  }
  const int door = ::accept(listen_fd, nullptr, nullptr);
  ASSERT_GE(door, 0);
  cp::NodeStatus status;
  status.node = 4;
  status.stage = cp::Stage::kYell;
  status.yelling = true;
  status.caller = "Anna Caller";
  // Both frames go in one write, so the single list() after the wake finds the status too and not
  // just the hello.
  const std::string frames = cp::EncodeFrame(cp::FrameType::kDoorHello, cp::EncodeDoorHello({})) +
                             cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status));
  ASSERT_EQ(::write(door, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
  ASSERT_TRUE(wakes());
  const std::vector<DoorSummary> list = doors_.list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].yelling);
  EXPECT_EQ(list[0].caller, "Anna Caller");
  ::close(door);
  ASSERT_TRUE(wakes());  // the hang-up
  EXPECT_TRUE(doors_.list().empty());
  ::close(listen_fd);
}

// More doors speaking at once than one look of the kernel's may hold in a
// small table: every one is read and listed.
TEST_F(DoorSocketsTest, SeventyDoorsSpeakingAtOnceAreAllListed) {
  constexpr int kDoors = 70;
  std::vector<std::unique_ptr<FakeDoor>> doors;
  // Held by pointer because a FakeDoor owns descriptors: a growing vector of plain values would
  // copy them and close the originals.
  for (int n = 1; n <= kDoors; ++n) doors.push_back(std::make_unique<FakeDoor>(dir_.path(), n));
  // One call connects to all seventy, which is fewer than kMaxDoors; without it the first accept
  // would block.
  doors_.list();
  for (int n = 1; n <= kDoors; ++n) {
    FakeDoor& door = *doors[static_cast<size_t>(n - 1)];
    door.accept_console();
    cp::NodeStatus status;
    status.node = static_cast<uint16_t>(n);
    door.send(cp::FrameType::kDoorHello, cp::EncodeDoorHello({}));
    door.send(cp::FrameType::kStatus, cp::EncodeStatus(status));
  }
  std::vector<DoorSummary> list;
  // A look may find only some of the doors' statuses, so the loop goes on until the count is full.
  for (int i = 0; i < 100 && list.size() < kDoors; ++i) {
    pollfd p{doors_.events_fd(), POLLIN, 0};
    ::poll(&p, 1, 20);
    list = doors_.list();
  }
  EXPECT_EQ(list.size(), static_cast<size_t>(kDoors));
}

TEST_F(DoorSocketsTest, ADoorOfAnotherVersionIsNeitherAttachedNorListed) {
  cp::DoorHello other;
  other.version = cp::kVersion + 1;
  FakeDoor door(dir_.path(), 5);
  std::string error;
  std::unique_ptr<AttachedDoor> attached = doors_.attach(5, "sysop", false, &error);
  // Attaching works, since the version is only known once the door's hello is read.
  ASSERT_TRUE(attached) << error;
  door.accept_console();
  ASSERT_TRUE(door.next());
  door.send(cp::FrameType::kDoorHello, cp::EncodeDoorHello(other));
  EXPECT_TRUE(ReadsToTheEnd(*attached));
  // The numbers are written out, so raising cp::kVersion means changing this text and the log line
  // below.
  EXPECT_EQ(attached->ended_reason(), "the door speaks console protocol version 2, this console 1");

  cp::NodeStatus status;
  status.node = 5;
  EXPECT_TRUE(doors_.list().empty());
  door.accept_console();
  ASSERT_TRUE(door.next());
  door.send(cp::FrameType::kDoorHello, cp::EncodeDoorHello(other));
  // A well-formed status follows the wrong hello on purpose: it must not reach the list.
  door.send(cp::FrameType::kStatus, cp::EncodeStatus(status));
  // Absence cannot be waited for, so the list is checked over about 100 ms, time enough for both
  // frames to be read.
  for (int i = 0; i < 20; ++i) {
    ::usleep(5000);
    EXPECT_TRUE(doors_.list().empty());
  }
  std::ostringstream log;
  log << std::ifstream(dir_.file("web.log")).rdbuf();
  EXPECT_NE(log.str().find("Web cannot watch node 5: the door speaks console protocol version 2"),
            std::string::npos);
}

}  // namespace
}  // namespace yakka
