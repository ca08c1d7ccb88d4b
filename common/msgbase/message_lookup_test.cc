// The readings that do not hold the whole base: one message found through
// MSGIDX.BBS, and the messages in number order a piece at a time. Each is
// held against ReadMessageBase and FindMessage, which read everything.
#include "common/msgbase/message_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "common/files/file_error.h"
#include "common/files/host_fields.h"
#include "common/msgbase/header_scan.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

constexpr int kNoIndex = -99999;

struct Record {
  int16_t number;
  uint8_t attribute = 0;
  int index = 0;  // MSGIDX.BBS's number for it: 0 the header's own, -1 deleted, kNoIndex none
  int16_t first_block = 0;
};

// A base of one text block that every header shares, the headers and an
// index as `records` say; MSGIDX.BBS stops at the first record without one.
void WriteBase(const test::TempDir& dir, const std::vector<Record>& records, const std::string& cut = "") {
  std::string headers, index;
  bool indexed = true;
  for (const Record& r : records) {
    MessageHeader h;
    h.number = r.number;
    h.first_block = r.first_block;
    h.block_count = 1;
    h.from = "From " + std::to_string(r.number);
    std::string header = EncodeHeader(h);
    header[24] = static_cast<char>(r.attribute);
    headers += header;
    indexed = indexed && r.index != kNoIndex;
    if (indexed) index += EncodeIndex(static_cast<int16_t>(r.index == 0 ? r.number : r.index), 1);
  }
  dir.write("MSGHDR.BBS", headers + cut);
  dir.write("MSGIDX.BBS", index);
  dir.write("MSGTXT.BBS", EncodeTextRecord("Text\r\n"));
}

// The real calls, counting the bytes read from each file by its name.
class ReadCountingFileSystem final : public FileSystem {
 public:
  std::map<std::string, size_t> bytes_read;

  int open(const char* path, int flags, mode_t mode) override {
    const int fd = PosixFileSystem().open(path, flags, mode);
    const std::string p = path;
    if (fd >= 0) names_[fd] = p.substr(p.rfind('/') + 1);
    return fd;
  }
  ssize_t read(int fd, void* buffer, size_t size) override { return Count(fd, PosixFileSystem().read(fd, buffer, size)); }
  ssize_t pread(int fd, void* buffer, size_t size, off_t offset) override {
    return Count(fd, PosixFileSystem().pread(fd, buffer, size, offset));
  }
  int close(int fd) override { return PosixFileSystem().close(fd); }
  ssize_t write(int fd, const void* b, size_t n) override { return PosixFileSystem().write(fd, b, n); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override { return PosixFileSystem().pwrite(fd, b, n, o); }
  int fstat(int fd, struct stat* st) override { return PosixFileSystem().fstat(fd, st); }
  int stat(const char* path, struct stat* st) override { return PosixFileSystem().stat(path, st); }
  int lstat(const char* path, struct stat* st) override { return PosixFileSystem().lstat(path, st); }
  ssize_t readlink(const char* p, char* t, size_t n) override { return PosixFileSystem().readlink(p, t, n); }
  int fchmod(int fd, mode_t mode) override { return PosixFileSystem().fchmod(fd, mode); }
  int fsync(int fd) override { return PosixFileSystem().fsync(fd); }
  int ftruncate(int fd, off_t length) override { return PosixFileSystem().ftruncate(fd, length); }
  int flock(int fd, int operation) override { return PosixFileSystem().flock(fd, operation); }
  int rename(const char* from, const char* to) override { return PosixFileSystem().rename(from, to); }
  int unlink(const char* path) override { return PosixFileSystem().unlink(path); }

 private:
  ssize_t Count(int fd, ssize_t n) {
    if (n > 0) bytes_read[names_[fd]] += static_cast<size_t>(n);
    return n;
  }
  std::map<int, std::string> names_;
};

class MessageLookupTest : public ::testing::Test {
 protected:
  // The record FindMessage finds in the whole reading, 0 for none.
  int Found(int number) const {
    const MessageBaseContents all = ReadMessageBase(files, base);
    const BaseMessage* m = FindMessage(all, number);
    return m == nullptr ? 0 : m->record;
  }
  int Located(int number) const {
    const std::optional<BaseMessage> m = LocateMessage(files, base, MeasureBase(files, base), number);
    return m ? m->record : 0;
  }

  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  MessageBaseFiles base{dir.path() + "/"};
};

TEST_F(MessageLookupTest, FindsWhatTheWholeReadingFinds) {
  constexpr uint8_t kDeleted = kDeletedAttribute;
  std::vector<Record> unindexed;
  for (int16_t n = 1; n <= 40; ++n) unindexed.push_back({n, 0, kNoIndex});
  struct Case {
    const char* name;
    std::vector<Record> records;
    int number;
    int record;  // 0: none
  };
  const Case cases[] = {
      {"indexed", {{1}, {2}, {3}, {5}}, 3, 3},
      {"a number no message has", {{1}, {2}, {3}, {5}}, 4, 0},
      {"deleted", {{1}, {2, kDeleted, -1}, {3}}, 2, 0},
      {"a delete cut off before the index", {{1}, {2, kDeleted}, {3}}, 2, 0},
      {"deleted, the number given again after", {{1}, {2, kDeleted, -1}, {2}}, 2, 3},
      {"the first of a number given twice", {{4}, {4}, {5}}, 4, 1},
      {"a store cut off before the index", {{1}, {2}, {3, 0, kNoIndex}}, 3, 3},
      {"no index at all", unindexed, 33, 33},
      {"an index record saying another number", {{1}, {2, 0, 7}, {3}}, 2, 2},
      {"an index record saying a number no header has", {{1}, {2, 0, 3}, {3}}, 3, 3},
      {"past 32767, numbers wrapped", {{32766}, {32767}, {5}}, 5, 0},
      {"32767 itself", {{32766}, {32767}, {5}}, 32767, 2},
      {"a live header numbered 0", {{0}, {1}}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBase(dir, c.records);
    EXPECT_EQ(Found(c.number), c.record);
    EXPECT_EQ(Located(c.number), c.record);
  }
}

// In a base of thousands, one message costs its index records, its header
// and its text block: nothing else of the headers or the texts is read.
TEST_F(MessageLookupTest, ReadsTheIndexOneHeaderAndItsText) {
  std::vector<Record> records;
  for (int16_t n = 1; n <= 3000; ++n) records.push_back({n});
  WriteBase(dir, records);
  ReadCountingFileSystem counting;
  const Files counted(PathResolver(Environment{}), counting);
  const std::optional<BaseMessage> m = LocateMessage(counted, base, MeasureBase(counted, base), 2999);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->record, 2999);
  EXPECT_EQ(ReadMessageText(counted, base, *m), "Text\r\n");
  EXPECT_EQ(counting.bytes_read["MSGHDR.BBS"], kHeaderSize);
  EXPECT_EQ(counting.bytes_read["MSGTXT.BBS"], kTextRecordSize);
  EXPECT_EQ(counting.bytes_read["MSGIDX.BBS"], 3000 * kIndexSize);
}

// A message whose text is not there is found, and says so; a half-written
// last header is no message, and the extent says so.
TEST_F(MessageLookupTest, DamageAndACutShortHeader) {
  WriteBase(dir, {{1}, {2, 0, 0, 40}});
  const BaseExtent extent = MeasureBase(files, base);
  const std::optional<BaseMessage> damaged = LocateMessage(files, base, extent, 2);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->damage, FindMessage(ReadMessageBase(files, base), 2)->damage);
  EXPECT_THROW(ReadMessageText(files, base, *damaged), MessageBaseError);
  EXPECT_EQ(ReadMessageText(files, base, *LocateMessage(files, base, extent, 1)), "Text\r\n");

  WriteBase(dir, {{1}, {2}}, std::string(100, '\0'));
  const BaseExtent cut = MeasureBase(files, base);
  EXPECT_EQ(CutShortProblem(cut), ReadMessageBase(files, base).problems.at(0));
  EXPECT_FALSE(LocateMessage(files, base, cut, 3));
  test::TempDir empty;
  const MessageBaseFiles none(empty.path() + "/");
  EXPECT_FALSE(LocateMessage(files, none, MeasureBase(files, none), 1));
  EXPECT_THROW(MeasureBase(files, MessageBaseFiles(empty.path() + "/missing/")), FileError);
}

// The messages in number order, as ReadMessageBase's reading sorted:
// in order as written, and out of order as another program may leave
// them; with its problems, in the same order.
TEST_F(MessageLookupTest, ForEachByNumberIsTheWholeReadingSorted) {
  constexpr uint8_t kDeleted = kDeletedAttribute;
  const std::vector<std::vector<Record>> bases = {
      {{1}, {2, kDeleted}, {3, 0, 0, 40}, {4}, {-3}, {5}},
      {{5}, {3}, {9, kDeleted}, {3}, {1, 0, 0, 7}, {0}, {2}},
      {{7}, {32767, kDeleted}, {1}, {2}},
  };
  for (const auto& records : bases) {
    SCOPED_TRACE(records.front().number);
    WriteBase(dir, records, std::string(3, 'x'));
    const MessageBaseContents all = ReadMessageBase(files, base);
    std::vector<const BaseMessage*> live;
    for (const BaseMessage& m : all.messages)
      if (!m.deleted() && m.record != 4) live.push_back(&m);
    std::stable_sort(live.begin(), live.end(),
                     [](const BaseMessage* a, const BaseMessage* b) { return a->header.number < b->header.number; });
    std::vector<int> want;
    for (const BaseMessage* m : live) want.push_back(m->record);
    std::vector<int> got;
    std::vector<std::string> problems;
    std::map<int, std::string> damage;
    ForEachByNumber(
        files, base, MeasureBase(files, base), [](const BaseMessage& m) { return m.record != 4; },
        [&](const BaseMessage& m) {
          got.push_back(m.record);
          damage[m.record] = m.damage;
        },
        [&](std::string p) {
          EXPECT_TRUE(got.empty()) << "a problem after a message: " << p;
          problems.push_back(std::move(p));
        });
    EXPECT_EQ(got, want);
    EXPECT_EQ(problems, all.problems);
    for (const BaseMessage& m : all.messages)
      if (damage.count(m.record)) {
        EXPECT_EQ(damage[m.record], m.damage) << m.record;
      }
  }

  // Across the pieces the headers are read in, each record keeps its own
  // place: record r holds message r here, the last one given out of order.
  std::vector<Record> many;
  for (int16_t n = 1; n <= 1500; ++n) many.push_back({n});
  many.push_back({700});
  WriteBase(dir, many);
  const MessageBaseContents all = ReadMessageBase(files, base);
  ASSERT_EQ(all.messages.size(), many.size());
  for (size_t i = 0; i + 1 < many.size(); ++i) EXPECT_EQ(all.messages[i].header.number, all.messages[i].record);
  std::vector<int> order;
  ForEachByNumber(
      files, base, MeasureBase(files, base), [](const BaseMessage&) { return true; },
      [&](const BaseMessage& m) { order.push_back(m.header.number * 10000 + m.record); }, [](std::string) {});
  ASSERT_EQ(order.size(), many.size());
  EXPECT_EQ(order[699], 700 * 10000 + 700);
  EXPECT_EQ(order[700], 700 * 10000 + 1501);
  EXPECT_EQ(order.back(), 1500 * 10000 + 1500);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace yakka
