#include "door/message/message_base.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/support/faulty_file_system.h"
#include "tests/support/little_endian.h"
#include "tests/support/message_base_reader.h"
#include "common/files/file_error.h"
#include "door/door_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

const char* const kClosing = "--- YAKKA V3.10";
const std::string kTail = std::string("\r\n") + kClosing + "\r\n";

// A BBS laid out as DOS tools left it: drive C: is the scratch directory and
// the base lives in C:\RA\MSGBASE\, which on disk is lower case.
class MessageBaseTest : public ::testing::Test {
 protected:
  MessageBaseTest() {
    root_ = test::MakeScratchDirectory("yakka-msgbase");
    base_ = root_ + "/ra/msgbase/";
    fs::create_directories(base_);
    fs::create_directories(root_ + "/node1");
    LocalTime t;
    t.year = 1991;
    t.month = 3;
    t.day = 5;
    t.hour = 14;
    t.minute = 7;
    t.second = 22;
    clock_.set_local(t);
  }
  ~MessageBaseTest() override { fs::remove_all(root_); }

  Files MakeFiles(FileSystem& fs = PosixFileSystem()) const {
    Environment env;
    env.strings = {"YAKKA_DRIVE_C=" + root_};
    return Files(PathResolver(env), fs);
  }

  MessageToStore Message(const std::string& body, const std::string& node = "node1") const {
    Write(root_ + "/" + node + "/MSGTMP", body);
    MessageToStore m;
    m.message_file = root_ + "/" + node + "/MSGTMP";
    m.message_directory = "C:\\RA\\MSGBASE\\";
    m.from = "Joe Caller";
    m.to = "Sam Sysop";
    m.subject = "Hello there";
    m.board = 1;
    m.closing_line = kClosing;
    return m;
  }

  StoredMessage Store(const MessageToStore& m) { return StoreMessage(MakeFiles(), clock_, log_, m); }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Base(const std::string& name) const { return Read(base_ + name); }
  void SetBase(const std::string& name, const std::string& bytes) const { Write(base_ + name, bytes); }

  // A text field as the base holds it.
  static std::string Field(const std::string& text, size_t capacity) {
    return static_cast<char>(text.size()) + text + std::string(capacity - text.size(), ' ');
  }
  static std::string Info(int low, int highest, int count, char fill = '\0') {
    return test::Le16(low) + test::Le16(highest) + test::Le16(count) + std::string(400, fill);
  }

  // A header record as another writer left it: its number, every other
  // byte `fill`.
  static std::string OldHeader(int number, char fill = 'H') { return test::Le16(number) + std::string(185, fill); }

  std::string root_;
  std::string base_;
  std::string log_ = "/dev/null";
  test::FakeClock clock_;
};

// Lines of `width` characters plus CR LF, cut to exactly `size` bytes.
std::string Body(size_t size, size_t width = 68) {
  std::string s;
  for (int n = 0; s.size() < size; ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(width, static_cast<char>('a' + n % 26));
    s += line + "\r\n";
  }
  s.resize(size);
  return s;
}

TEST_F(MessageBaseTest, FirstMessageIntoAnEmptyBase) {
  log_ = root_ + "/YAKKA.LOG";
  std::string body = Body(300);
  StoredMessage s = Store(Message(body));

  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.header_record, 1);
  EXPECT_EQ(s.first_block, 0);
  EXPECT_EQ(s.blocks, 2);
  EXPECT_FALSE(s.cut);

  // 300 bytes, the empty line (2) and the closing line with its end (17):
  // 319 bytes, a whole block and 64 more.
  std::string text = body + kTail;
  ASSERT_EQ(text.size(), 319u);
  std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(txt.size(), 512u);
  EXPECT_EQ(txt.substr(0, 256), '\xff' + text.substr(0, 255));
  EXPECT_EQ(txt.substr(256), '\x40' + text.substr(255) + std::string(255 - 64, ' '));

  std::string hdr = Base("MSGHDR.BBS");
  ASSERT_EQ(hdr.size(), 187u);
  std::string want = test::Le16(1) + std::string(6, '\0') + test::Le16(0) + test::Le16(2) + std::string(12, '\0') + '\x08' +
                     '\0' + '\x01' + Field("14:07", 5) + Field("03-05-91", 8) + Field("Sam Sysop", 35) +
                     Field("Joe Caller", 35) + Field("Hello there", 72);
  EXPECT_EQ(hdr, want);

  EXPECT_EQ(Base("MSGIDX.BBS"), test::Le16(1) + '\x01');
  EXPECT_EQ(Base("MSGTOIDX.BBS"), Field("Sam Sysop", 35));
  EXPECT_EQ(Base("MSGINFO.BBS"), Info(0, 1, 1));

  EXPECT_EQ(Read(log_),
            "+ 14:07:22  Joe Caller has left a message for Sam Sysop\r\n"
            "+ 14:07:22  Subject of message: Hello there\r\n");
  EXPECT_FALSE(fs::exists(root_ + "/node1/MSGTMP"));
}

TEST_F(MessageBaseTest, AddsToAnExistingBaseAtTheHeadersRecord) {
  std::string rest;
  for (int i = 0; i < 400; ++i) rest += static_cast<char>(i * 7);
  SetBase("MSGINFO.BBS", test::Le16(0x1234) + test::Le16(41) + test::Le16(40) + rest);
  // Three whole text records and a partial one, two headers and a partial
  // one, an index one short and a to-index two long.
  SetBase("MSGTXT.BBS", std::string(1000, 'T'));
  SetBase("MSGHDR.BBS", OldHeader(40) + OldHeader(41) + std::string(50, 'H'));
  SetBase("MSGIDX.BBS", std::string(3, 'I'));
  SetBase("MSGTOIDX.BBS", std::string(5 * 36, 'O'));

  MessageToStore m = Message(Body(510 - kTail.size()));
  m.board = 200;
  m.from = "A Caller Whose Name Is Far Too Long For It";
  StoredMessage s = Store(m);

  EXPECT_EQ(s.number, 42);
  EXPECT_EQ(s.header_record, 3);
  EXPECT_EQ(s.first_block, 3);
  EXPECT_EQ(s.blocks, 2);  // 510 bytes: two full blocks, no fill

  // Header 2 without its index record was stored by a writer cut off
  // before it counted its message: the messages are counted again.
  EXPECT_EQ(Base("MSGINFO.BBS"), test::Le16(0x1234) + test::Le16(42) + test::Le16(3) + rest);

  std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(txt.size(), 768u + 512u);
  EXPECT_EQ(txt.substr(0, 768), std::string(768, 'T'));
  EXPECT_EQ(txt[768], '\xff');
  EXPECT_EQ(txt[1024], '\xff');
  EXPECT_EQ(txt.substr(1025 + 255 - kTail.size()), kTail);

  std::string hdr = Base("MSGHDR.BBS");
  ASSERT_EQ(hdr.size(), 3u * 187);
  EXPECT_EQ(hdr.substr(0, 374), OldHeader(40) + OldHeader(41));
  EXPECT_EQ(test::U16At(hdr, 374), 42);
  EXPECT_EQ(test::U16At(hdr, 374 + 8), 3);
  EXPECT_EQ(test::U16At(hdr, 374 + 10), 2);
  EXPECT_EQ(static_cast<unsigned char>(hdr[374 + 26]), 200);
  EXPECT_EQ(hdr.substr(374 + 78, 36), Field("A Caller Whose Name Is Far Too Long", 35));

  // Record 3 of the index lies past its end: the record header 2 lacks is
  // made from that header (its number and board byte) on the way.
  EXPECT_EQ(Base("MSGIDX.BBS"), std::string(3, 'I') + test::Le16(41) + 'H' + test::Le16(42) + '\xc8');
  std::string to = Base("MSGTOIDX.BBS");
  EXPECT_EQ(to, std::string(72, 'O') + Field("Sam Sysop", 35) + std::string(72, 'O'));
}

TEST_F(MessageBaseTest, ConsecutiveMessagesFollowEachOther) {
  StoredMessage a = Store(Message(Body(100)));
  StoredMessage b = Store(Message(Body(600)));
  EXPECT_EQ(b.number, a.number + 1);
  EXPECT_EQ(b.header_record, 2);
  EXPECT_EQ(b.first_block, a.blocks);
  EXPECT_EQ(Base("MSGINFO.BBS"), Info(0, 2, 2));
  EXPECT_EQ(Base("MSGIDX.BBS"), test::Le16(1) + '\x01' + test::Le16(2) + '\x01');
}

TEST(MessageTextTest, BlocksAndLengthBytes) {
  struct Case {
    size_t text_size;
    size_t blocks;
    int last_length;
  } cases[] = {
      {1, 1, 1}, {254, 1, 254}, {255, 1, 255}, {256, 2, 1}, {319, 2, 64}, {510, 2, 255}, {511, 3, 1},
  };
  for (const Case& c : cases) {
    std::string text = Body(c.text_size);
    std::string r = EncodeTextRecords(text);
    ASSERT_EQ(r.size(), c.blocks * 256) << c.text_size;
    EXPECT_EQ(static_cast<unsigned char>(r[r.size() - 256]), c.last_length) << c.text_size;
    std::string joined;
    for (size_t i = 0; i < c.blocks; ++i) {
      size_t length = static_cast<unsigned char>(r[i * 256]);
      joined += r.substr(i * 256 + 1, length);
      EXPECT_EQ(r.substr(i * 256 + 1 + length, 255 - length), std::string(255 - length, ' '));
    }
    EXPECT_EQ(joined, text) << c.text_size;
  }
}

TEST(MessageTextTest, SpaceAtABlockBoundaryIsKept) {
  std::string text = std::string(254, 'x') + " " + "tail\r\n";
  std::string r = EncodeTextRecords(text);
  EXPECT_EQ(r.substr(0, 256), '\xff' + std::string(254, 'x') + ' ');
  EXPECT_EQ(r.substr(256, 7), "\x06tail\r\n");
}

TEST(MessageTextTest, LongMessagesAreCutAtALineToFit128Blocks) {
  const size_t room = kMaxMessageBytes - kTail.size();
  std::string lines = Body(40000, 70);  // 72-byte lines
  std::string no_breaks(40000, 'z');
  struct Case {
    std::string body;
    size_t kept;
    bool cut;
  } cases[] = {
      {Body(room), room, false},
      {lines, room / 72 * 72, true},
      {no_breaks, room, true},
      {lines.substr(0, room) + "\r\n", room / 72 * 72, true},
  };
  for (const Case& c : cases) {
    MessageText t = BuildMessageText(c.body, kClosing);
    EXPECT_EQ(t.cut, c.cut);
    EXPECT_EQ(t.bytes, c.body.substr(0, c.kept) + kTail);
    EXPECT_LE(EncodeTextRecords(t.bytes).size(), static_cast<size_t>(kMaxMessageBlocks) * 256);
  }
}

TEST_F(MessageBaseTest, OverLongMessageIsStoredCut) {
  std::string body = Body(50000);
  StoredMessage s = Store(Message(body));
  EXPECT_TRUE(s.cut);
  EXPECT_EQ(s.blocks, kMaxMessageBlocks);
  std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(txt.size(), static_cast<size_t>(s.blocks) * 256);
  std::string stored;
  for (size_t i = 0; i < static_cast<size_t>(s.blocks); ++i) stored += txt.substr(i * 256 + 1, static_cast<unsigned char>(txt[i * 256]));
  ASSERT_GT(stored.size(), kTail.size());
  std::string kept = stored.substr(0, stored.size() - kTail.size());
  // As many whole 70-byte lines as fit beside the closing lines.
  EXPECT_EQ(kept, body.substr(0, (kMaxMessageBytes - kTail.size()) / 70 * 70));
  EXPECT_EQ(stored.substr(kept.size()), kTail);
  EXPECT_EQ(test::U16At(Base("MSGHDR.BBS"), 10), s.blocks);
}

// Nothing past the 16-bit fields: the base stays as it was, the message file
// stays for the sysop, and the handler gets its number.
TEST_F(MessageBaseTest, FullBaseOrBadBoardIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::string info;
    int64_t text_records;
    int board;
    int error;
  } cases[] = {
      {"highest number at the limit", Info(0, 32767, 10), 0, 1, error_number::kOverflow},
      {"count at the limit", Info(0, 10, 32767), 0, 1, error_number::kOverflow},
      {"highest number negative", Info(0, 0xFFFF, 10), 0, 1, error_number::kOverflow},
      {"text records run out", Info(0, 10, 10), 32766, 1, error_number::kOverflow},
      {"board past a byte", Info(0, 10, 10), 0, 256, error_number::kArgumentOutOfRange},
      {"negative board", Info(0, 10, 10), 0, -1, error_number::kArgumentOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBase("MSGINFO.BBS", c.info);
    SetBase("MSGHDR.BBS", "");
    SetBase("MSGTXT.BBS", "");
    fs::resize_file(base_ + "MSGTXT.BBS", static_cast<uintmax_t>(c.text_records) * 256);
    MessageToStore m = Message(Body(300));
    m.board = c.board;
    try {
      Store(m);
      ADD_FAILURE() << "stored";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number(), c.error);
    }
    EXPECT_EQ(Base("MSGINFO.BBS"), c.info);
    EXPECT_EQ(fs::file_size(base_ + "MSGTXT.BBS"), static_cast<uintmax_t>(c.text_records * 256));
    EXPECT_EQ(Base("MSGHDR.BBS"), "");
    EXPECT_TRUE(fs::exists(root_ + "/node1/MSGTMP"));
  }
}

TEST_F(MessageBaseTest, LastTextRecordThatFitsIsUsed) {
  SetBase("MSGTXT.BBS", "");
  fs::resize_file(base_ + "MSGTXT.BBS", 32765 * 256);
  StoredMessage s = Store(Message(Body(300)));  // records 32766 and 32767
  EXPECT_EQ(s.first_block, 32765);
  EXPECT_EQ(test::U16At(Base("MSGHDR.BBS"), 8), 32765);
}

// A missing directory, and none at all or the root (an empty or short
// CONFIG.RA field): path not found, and no base file made anywhere.
TEST_F(MessageBaseTest, MissingEmptyOrRootBaseDirectoryIsPathNotFound) {
  for (const char* dir : {"C:\\RA\\NOWHERE\\", "", "\\", "/", "\\.\\", "//"}) {
    SCOPED_TRACE(dir);
    MessageToStore m = Message(Body(10));
    m.message_directory = dir;
    try {
      Store(m);
      ADD_FAILURE() << "stored";
    } catch (const FileError& e) {
      EXPECT_EQ(e.number(), error_number::kPathNotFound);
    }
    EXPECT_FALSE(fs::exists("/MSGINFO.BBS"));
    EXPECT_FALSE(fs::exists("MSGINFO.BBS"));
    EXPECT_TRUE(fs::exists(root_ + "/node1/MSGTMP"));
  }
}

// MSGINFO.BBS cut at every length, then filled with noise: each store either
// takes the next number and keeps every byte it does not own, or is refused.
TEST_F(MessageBaseTest, ShortOrDamagedInfoFile) {
  std::string good = test::Le16(0x0102) + test::Le16(7) + test::Le16(7) + std::string(400, 'r');
  std::vector<std::string> infos;
  for (size_t n = 0; n <= good.size() + 2; ++n) infos.push_back((good + "xy").substr(0, n));
  std::mt19937 rng(1991);
  for (int i = 0; i < 50; ++i) {
    std::string noise(rng() % 420, '\0');
    for (char& ch : noise) ch = static_cast<char>(rng());
    infos.push_back(noise);
  }
  for (const std::string& info : infos) {
    SCOPED_TRACE(info.size());
    SetBase("MSGINFO.BBS", info);
    SetBase("MSGHDR.BBS", "");
    std::string padded = (info + std::string(406, '\0')).substr(0, 406);
    int highest = static_cast<int16_t>(test::U16At(padded, 2));
    int count = static_cast<int16_t>(test::U16At(padded, 4));
    try {
      StoredMessage s = Store(Message(Body(20)));
      EXPECT_EQ(s.number, highest + 1);
      std::string after = Base("MSGINFO.BBS");
      ASSERT_EQ(after.size(), std::max<size_t>(info.size(), 406));
      EXPECT_EQ(after.substr(0, 2), padded.substr(0, 2));
      EXPECT_EQ(test::U16At(after, 2), highest + 1);
      EXPECT_EQ(test::U16At(after, 4), count + 1);
      EXPECT_EQ(after.substr(6, 400), padded.substr(6));
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number(), error_number::kOverflow);
      EXPECT_TRUE(highest < 0 || highest >= 32767 || count < 0 || count >= 32767);
    }
  }
}

// Two nodes store at once, each many times. Every message must come out
// whole, under its own number, with its records at one record number.
TEST_F(MessageBaseTest, TwoNodesStoringAtOnce) {
  const int kEach = 40;
  fs::create_directories(root_ + "/node2");
  std::vector<pid_t> children;
  for (int node = 1; node <= 2; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        for (int k = 0; k < kEach; ++k) {
          std::string tag = "node " + std::to_string(node) + " message " + std::to_string(k);
          // Sizes vary so that text blocks of the two nodes would overlap.
          MessageToStore m = Message(tag + "\r\n" + Body(100 + static_cast<size_t>(k) * 37), "node" + std::to_string(node));
          m.subject = tag;
          Store(m);
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  EXPECT_EQ(test::U16At(Base("MSGINFO.BBS"), 2), 2 * kEach);
  EXPECT_EQ(test::U16At(Base("MSGINFO.BBS"), 4), 2 * kEach);
  std::string hdr = Base("MSGHDR.BBS");
  std::string idx = Base("MSGIDX.BBS");
  std::string txt = Base("MSGTXT.BBS");
  ASSERT_EQ(hdr.size(), 2u * kEach * 187);
  ASSERT_EQ(idx.size(), 2u * kEach * 3);
  std::set<int> numbers;
  std::set<std::string> tags;
  size_t next_block = 0;
  for (size_t r = 0; r < 2u * kEach; ++r) {
    std::string h = hdr.substr(r * 187, 187);
    int number = test::U16At(h, 0);
    numbers.insert(number);
    EXPECT_EQ(test::U16At(idx, r * 3), number);
    size_t first = static_cast<size_t>(test::U16At(h, 8)), blocks = static_cast<size_t>(test::U16At(h, 10));
    EXPECT_EQ(first, next_block);  // blocks in header order, none shared
    next_block = first + blocks;
    std::string text;
    for (size_t b = first; b < first + blocks; ++b) {
      text += txt.substr(b * 256 + 1, static_cast<unsigned char>(txt.at(b * 256)));
    }
    std::string subject = h.substr(115, static_cast<unsigned char>(h[114]));
    EXPECT_EQ(text.substr(0, subject.size() + 2), subject + "\r\n");
    EXPECT_EQ(text.substr(text.size() - kTail.size()), kTail);
    tags.insert(subject);
  }
  EXPECT_EQ(next_block * 256, txt.size());
  EXPECT_EQ(numbers.size(), 2u * kEach);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 2 * kEach);
  EXPECT_EQ(tags.size(), 2u * kEach);
}

// The six record writes, in the order under which a kill at any of them
// leaves no number twice and a count the next writer can put right: the
// number first, then text, header, the count, index and to-index.
TEST_F(MessageBaseTest, WritesTheNumberFirstAndCountsAfterTheHeader) {
  Store(Message(Body(100)));
  test::FaultyFileSystem faulty;
  StoreMessage(MakeFiles(faulty), clock_, log_, Message(Body(700)));
  std::vector<std::string> base_writes;
  for (const std::string& path : faulty.written()) {
    if (path.rfind(base_, 0) == 0) base_writes.push_back(path.substr(base_.size()));
  }
  EXPECT_EQ(base_writes, (std::vector<std::string>{"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGINFO.BBS",
                                                   "MSGIDX.BBS", "MSGTOIDX.BBS"}));
}

// The real calls, except that the door is killed (SIGKILL, as by the OOM
// killer) on entering its `kill_at`-th record write: no undo runs.
class KilledAtWrite final : public FileSystem {
 public:
  explicit KilledAtWrite(int kill_at) : kill_at_(kill_at) {}
  int open(const char* p, int f, mode_t m) override { return real().open(p, f, m); }
  int close(int fd) override { return real().close(fd); }
  ssize_t read(int fd, void* b, size_t n) override { return real().read(fd, b, n); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return real().pread(fd, b, n, o); }
  ssize_t write(int fd, const void* b, size_t n) override { return real().write(fd, b, n); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (++writes_ == kill_at_) raise(SIGKILL);
    return real().pwrite(fd, b, n, o);
  }
  int fstat(int fd, struct stat* st) override { return real().fstat(fd, st); }
  int stat(const char* p, struct stat* st) override { return real().stat(p, st); }
  int lstat(const char* p, struct stat* st) override { return real().lstat(p, st); }
  ssize_t readlink(const char* p, char* t, size_t n) override { return real().readlink(p, t, n); }
  int fchmod(int fd, mode_t m) override { return real().fchmod(fd, m); }
  int fsync(int fd) override { return real().fsync(fd); }
  int ftruncate(int fd, off_t l) override { return real().ftruncate(fd, l); }
  int flock(int fd, int op) override { return real().flock(fd, op); }
  int rename(const char* a, const char* b) override { return real().rename(a, b); }
  int unlink(const char* p) override { return real().unlink(p); }

 private:
  static FileSystem& real() { return PosixFileSystem(); }
  int kill_at_;
  int writes_ = 0;
};

// A store killed at each of its writes, then the next store killed at each
// of its own (the repair's writes among them), then a store left alone:
// every message in the base reads whole under a number of its own, its
// index records match, the count is right and the last message is
// numbered past every number taken.
TEST_F(MessageBaseTest, KillAtAnyWriteLeavesEveryMessageWholeWithItsOwnNumber) {
  // Stores `m` in a child killed at its `kill_at`-th record write; true
  // when the store ran to its end instead.
  const auto killed_at = [this](int kill_at, const std::string& subject) {
    MessageToStore m = Message(subject + "\r\n");
    m.subject = subject;
    const pid_t child = fork();
    if (child == 0) {
      KilledAtWrite fs(kill_at);
      try {
        StoreMessage(MakeFiles(fs), clock_, log_, m);
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    return false;
  };
  const auto fresh = [this] {
    for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"}) {
      SetBase(name, "");
    }
    Store(Message("Hello there\r\n"));
  };
  int first_writes = 0;
  for (int k1 = 1;; ++k1) {
    fresh();
    if (killed_at(k1, "Killed")) break;
    first_writes = k1;
    for (int k2 = 1;; ++k2) {
      SCOPED_TRACE("killed at write " + std::to_string(k1) + ", the next store at " + std::to_string(k2));
      fresh();
      ASSERT_FALSE(killed_at(k1, "Killed"));
      const bool stored_again = killed_at(k2, "Again");
      MessageToStore last = Message("Last\r\n");
      last.subject = "Last";
      Store(last);
      const test::MessageBase base = test::ReadMessageBase(base_);
      EXPECT_EQ(base.faults, std::vector<std::string>{});
      std::set<std::string> subjects;
      for (const test::BaseMessage& m : base.messages) {
        EXPECT_TRUE(subjects.insert(m.subject).second) << m.subject;
        EXPECT_EQ(m.text, m.subject + "\r\n" + kTail) << m.number;
      }
      // Killed before its header (the third write), a message is not in the
      // base; after it, it is there whole.
      EXPECT_EQ(subjects.count("Killed"), k1 > 3 ? 1u : 0u);
      if (stored_again) {
        EXPECT_EQ(subjects.count("Again"), 1u);
      }
      EXPECT_EQ(base.highest, base.messages.back().number);
      EXPECT_EQ(base.messages.back().subject, "Last");
      if (stored_again) break;
    }
  }
  EXPECT_EQ(first_writes, 6);
}

// A base an older writer left with the counters behind its headers (killed
// after the header, before the counters): the next store numbers past them
// and counts the uncounted one.
TEST_F(MessageBaseTest, HeadersPastTheCountersAreCountedBeforeTheNextNumber) {
  Store(Message("one\r\n"));
  Store(Message("two\r\n"));
  Store(Message("three\r\n"));
  SetBase("MSGINFO.BBS", Info(0, 2, 2));
  EXPECT_EQ(Store(Message("four\r\n")).number, 4);
  EXPECT_EQ(Base("MSGINFO.BBS"), Info(0, 4, 4));
  EXPECT_EQ(test::ReadMessageBase(base_).faults, std::vector<std::string>{});
}

// A store that fails at any of its six writes leaves every file of the base
// byte for byte as it was, keeps the message file, ends with the handler's
// number for the failure, and the next store takes the number that was free.
TEST_F(MessageBaseTest, FailedWriteTakesBackTheStore) {
  const char* const kFiles[] = {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"};
  struct Case {
    int err;
    int number;
  } errors[] = {
      {ENOSPC, error_number::kDiskFull},
      {EFBIG, error_number::kDiskFull},
      {EIO, error_number::kDeviceIo},
      {EACCES, error_number::kPathFileAccess},
  };
  for (const Case& c : errors) {
    for (int nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE("errno " + std::to_string(c.err) + " at write " + std::to_string(nth));
      // Partial records at the ends and a to-index longer than the headers,
      // so that the failed store overwrote bytes it must put back.
      SetBase("MSGINFO.BBS", Info(1, 41, 40, 'i'));
      SetBase("MSGTXT.BBS", std::string(3 * 256 + 100, 'T'));
      SetBase("MSGHDR.BBS", OldHeader(40) + OldHeader(41) + std::string(50, 'H'));
      SetBase("MSGIDX.BBS", std::string(2 * 3, 'I'));
      SetBase("MSGTOIDX.BBS", std::string(5 * 36, 'O'));
      std::map<std::string, std::string> before;
      for (const char* name : kFiles) before[name] = Base(name);

      test::FaultyFileSystem faulty;
      faulty.fail_write(nth, c.err);
      try {
        StoreMessage(MakeFiles(faulty), clock_, log_, Message(Body(400)));
        ADD_FAILURE() << "stored";
      } catch (const FileError& e) {
        EXPECT_EQ(e.number(), c.number);
      }
      for (const char* name : kFiles) EXPECT_EQ(Base(name), before[name]) << name;
      EXPECT_TRUE(fs::exists(root_ + "/node1/MSGTMP"));

      StoredMessage next = Store(Message(Body(400)));
      EXPECT_EQ(next.number, 42);
      EXPECT_EQ(next.header_record, 3);
    }
  }
}

// A disk that stays full after the failure: the writes past the old ends are
// cut off again, so an empty base is left empty.
TEST_F(MessageBaseTest, DiskThatStaysFullLeavesAnEmptyBaseEmpty) {
  for (int nth = 1; nth <= 6; ++nth) {
    SCOPED_TRACE(nth);
    for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"}) {
      SetBase(name, "");
    }
    test::FaultyFileSystem faulty;
    faulty.fail_write(nth, ENOSPC, true);
    EXPECT_THROW(StoreMessage(MakeFiles(faulty), clock_, log_, Message(Body(300))), FileError);
    for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"}) {
      EXPECT_EQ(Base(name), "") << name;
    }
    EXPECT_EQ(Store(Message(Body(300))).number, 1);
  }
}

// Another node holding the base: the wait ends with error 70 after the lock
// wait, and calls the door back all along (its watch and stop signals).
TEST_F(MessageBaseTest, LockHeldElsewhereIsError70AfterTheWait) {
  SetBase("MSGINFO.BBS", Info(0, 3, 3));
  int holder = open((base_ + "MSGINFO.BBS").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  Files files = MakeFiles();
  files.set_lock_wait_ms(200);
  int calls = 0;
  try {
    StoreMessage(files, clock_, log_, Message(Body(10)), [&calls] {
      ++calls;
      usleep(5000);
    });
    ADD_FAILURE() << "stored";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), error_number::kPermissionDenied);
  }
  EXPECT_GT(calls, 5);
  EXPECT_EQ(Base("MSGINFO.BBS"), Info(0, 3, 3));

  // What the door's watch throws ends the wait at once.
  files.set_lock_wait_ms(60000);
  EXPECT_THROW(StoreMessage(files, clock_, log_, Message(Body(10)), [] { throw std::runtime_error("gone"); }),
               std::runtime_error);
  close(holder);
}

}  // namespace
}  // namespace yakka
