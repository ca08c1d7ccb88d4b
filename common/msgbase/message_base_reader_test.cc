/*
 * Tests reading, marking and deleting on a small base of real files in a temporary directory. The
 * fixture writes four messages, numbered 3, 4, 6 and 7 in records 1 to 4, and the tests compare
 * file bytes after a change, so a write to a place that should stay as it was shows up. Some tests
 * call SetUp again to start each case from the same base. Cut-off changes are built from snapshots
 * of the files before and after a whole run, and damage is made by shortening files or changing
 * bytes.
 */
#include "common/msgbase/message_base_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/files/file_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

struct Posted {
  int16_t number;
  uint8_t board;
  std::string to, from, subject, text;
  uint8_t attribute = 0;
};

// A base as the BBS itself leaves it: messages on several boards, reply
// links and net fields filled in (the bytes a reader must not touch), the
// counters and each board's count in MSGINFO.BBS.
class MessageBaseReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<Posted> posted = {
        {3, 1, "All", "Ann Other", "Hello", "First\r\n", 0},
        {4, 2, "Sysop Name", "Bob Caller", "Board two", std::string(300, 'x') + "\r\n", 8},
        {6, 1, "Sysop Name", "J\x81rgen M\x81ller", "Gr\x81\xe1" "e", "Hall\x94 da\r\n", 8},
        {7, 5, "All", "Ann Other", "Elsewhere", "On five\r\n", 0},
    };
    std::string info(kMessageInfoSize, '\0'), text, headers, index, to_index;
    // The layout is lowest number, highest number, live count, then two bytes a board from offset
    // 6. Board b is at 6 + 2 * (b - 1), so board 5 is at 14.
    PutUint16At(info, 0, 3);
    PutUint16At(info, 2, 7);
    PutUint16At(info, 4, 4);
    PutUint16At(info, 6, 2);              // board 1
    PutUint16At(info, 8, 1);              // board 2
    PutUint16At(info, 6 + 2 * 4, 1);      // board 5
    PutUint16At(info, 6 + 2 * 9, 3);      // board 10: a stale count
    for (const Posted& p : posted) {
      MessageHeader h;
      h.number = p.number;
      // The records already in `text` give the 0-based first block. The second message starts at
      // block 1 and takes two, so the third starts at 3.
      h.first_block = static_cast<int16_t>(text.size() / kTextRecordSize);
      for (size_t at = 0; at < p.text.size(); at += kTextBlockSize) text += EncodeTextRecord(p.text.substr(at, kTextBlockSize));
      h.block_count = static_cast<int16_t>(text.size() / kTextRecordSize - static_cast<size_t>(h.first_block));
      h.board = p.board;
      h.time = "14:07";
      h.date = "03-05-91";
      h.to = p.to;
      h.from = p.from;
      h.subject = p.subject;
      std::string record = EncodeHeader(h);
      record[24] = static_cast<char>(p.attribute);
      // Nonzero values here make it visible if a change rewrites more of the header than its
      // attribute byte.
      PutUint16At(record, 2, 1);        // reply link
      PutUint16At(record, 12, 0x1234);  // net address
      headers += record;
      index += EncodeIndex(p.number, p.board);
      to_index += EncodeToIndex(p.to);
    }
    dir.write("MSGINFO.BBS", info);
    dir.write("MSGTXT.BBS", text);
    dir.write("MSGHDR.BBS", headers);
    dir.write("MSGIDX.BBS", index);
    dir.write("MSGTOIDX.BBS", to_index);
  }

  std::string File(const std::string& name) const { return dir.read(name); }
  // A snapshot of the five files, for comparing or restoring the whole base.
  std::map<std::string, std::string> All() const {
    std::map<std::string, std::string> all;
    for (const char* name : {"MSGINFO.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"})
      all[name] = File(name);
    return all;
  }
  std::string Record(const std::string& name, size_t size, int record) const {
    return File(name).substr(static_cast<size_t>(record - 1) * size, size);
  }

  // Declared before `base`, which is initialised from its path.
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  MessageBaseFiles base{dir.path() + "/"};
};

TEST_F(MessageBaseReaderTest, ReadsHeadersAndTextAcrossBlocks) {
  const MessageBaseContents c = ReadMessageBase(files, base);
  ASSERT_EQ(c.messages.size(), 4u);
  EXPECT_TRUE(c.problems.empty());
  const BaseMessage* m = FindMessage(c, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->record, 2);
  EXPECT_EQ(m->header.from, "Bob Caller");
  // 300 characters and the line end make 302 bytes, split over two blocks, so the join is tested.
  EXPECT_EQ(m->header.block_count, 2);
  EXPECT_EQ(ReadMessageText(files, base, *m), std::string(300, 'x') + "\r\n");
  EXPECT_EQ(ReadMessageText(files, base, *FindMessage(c, 6)), "Hall\x94 da\r\n");
  EXPECT_EQ(FindMessage(c, 5), nullptr);
}

TEST_F(MessageBaseReaderTest, MarkSetsTheAttributeAndTheToIndexOnly) {
  const std::string info = File("MSGINFO.BBS"), text = File("MSGTXT.BBS"), index = File("MSGIDX.BBS");
  std::string headers = File("MSGHDR.BBS");
  EXPECT_EQ(MarkReceived(files, base, 6), MessageChange::kDone);
  // Message 6 is record 3, so two whole headers come before it. The 8 was set already and must
  // stay.
  headers[2 * kHeaderSize + 24] = static_cast<char>(8 | kReceivedAttribute);
  EXPECT_EQ(File("MSGHDR.BBS"), headers);
  EXPECT_EQ(Record("MSGTOIDX.BBS", kToIndexSize, 3), EncodeToIndex("* Received *"));
  EXPECT_EQ(Record("MSGTOIDX.BBS", kToIndexSize, 2), EncodeToIndex("Sysop Name"));
  EXPECT_EQ(File("MSGINFO.BBS"), info);
  EXPECT_EQ(File("MSGTXT.BBS"), text);
  EXPECT_EQ(File("MSGIDX.BBS"), index);
  EXPECT_TRUE(FindMessage(ReadMessageBase(files, base), 6)->received());
  const std::string to_index = File("MSGTOIDX.BBS");
  EXPECT_EQ(MarkReceived(files, base, 6), MessageChange::kAlready);
  EXPECT_EQ(File("MSGHDR.BBS"), headers);
  EXPECT_EQ(File("MSGTOIDX.BBS"), to_index);
}

TEST_F(MessageBaseReaderTest, DeleteKeepsIndexesAndCountsAsTheBbsExpects) {
  // The values expected after the delete, from a base with lowest 3, count 4 and boards 1, 2 and 5
  // holding 2, 1 and 1.
  struct Case {
    int number, record;
    int lowest, count, board1, board2, board5;
  };
  const Case cases[] = {
      {3, 1, 4, 3, 1, 1, 1},  // the lowest: the lowest moves up
      {4, 2, 3, 3, 2, 0, 1},  // another board's count
      {7, 4, 3, 3, 2, 1, 0},  // the highest: its number is not given again
  };
  for (const Case& c : cases) {
    // Each case deletes from a full base, not from what the last one left.
    SetUp();
    SCOPED_TRACE(c.number);
    const std::string headers = File("MSGHDR.BBS"), text = File("MSGTXT.BBS");
    EXPECT_EQ(DeleteMessage(files, base, c.number), MessageChange::kDone);
    for (int r = 1; r <= 4; ++r) {
      if (r == c.record) continue;
      EXPECT_EQ(Record("MSGHDR.BBS", kHeaderSize, r), headers.substr(static_cast<size_t>(r - 1) * kHeaderSize, kHeaderSize));
      EXPECT_NE(Record("MSGTOIDX.BBS", kToIndexSize, r), EncodeToIndex("* Deleted *"));
    }
    // Built from the old bytes with one bit added, so the reply link and net address must come
    // through.
    std::string deleted = headers.substr(static_cast<size_t>(c.record - 1) * kHeaderSize, kHeaderSize);
    deleted[24] = static_cast<char>(deleted[24] | kDeletedAttribute);
    EXPECT_EQ(Record("MSGHDR.BBS", kHeaderSize, c.record), deleted);
    EXPECT_EQ(Int16At(Record("MSGIDX.BBS", kIndexSize, c.record), 0), -1);
    EXPECT_EQ(Record("MSGTOIDX.BBS", kToIndexSize, c.record), EncodeToIndex("* Deleted *"));
    EXPECT_EQ(File("MSGTXT.BBS"), text);
    const MessageInfo info = DecodeMessageInfo(File("MSGINFO.BBS"));
    EXPECT_EQ(info.lowest(), c.lowest);
    EXPECT_EQ(info.highest(), 7);
    EXPECT_EQ(info.count(), c.count);
    EXPECT_EQ(info.board_count(1), c.board1);
    EXPECT_EQ(info.board_count(2), c.board2);
    EXPECT_EQ(info.board_count(5), c.board5);
    // The fixture's stale 3 is replaced because the boards are counted afresh.
    EXPECT_EQ(info.board_count(10), 0);
    EXPECT_EQ(FindMessage(ReadMessageBase(files, base), c.number), nullptr);
    const std::map<std::string, std::string> deleted_base = All();
    // The second delete finds the deleted record, sees both index records done and writes nothing.
    EXPECT_EQ(DeleteMessage(files, base, c.number), MessageChange::kAlready);
    EXPECT_EQ(All(), deleted_base);
    EXPECT_THROW(MarkReceived(files, base, c.number), MessageBaseError);
  }
}

// A mark or delete cut off between any two of its writes (a kill leaves
// each file as written or not), then the same command again: it says it
// finished the change, and the base is byte for byte what one whole run
// leaves.
TEST_F(MessageBaseReaderTest, AChangeCutOffIsFinishedByTheSameCommandAgain) {
  struct Case {
    const char* name;
    std::function<MessageChange(const Files&)> run;
    std::vector<std::string> writes;  // the files in the order of the writes
  };
  const Case cases[] = {
      {"delete", [&](const Files& f) { return DeleteMessage(f, base, 4); },
       {"MSGHDR.BBS", "MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS"}},
      {"mark", [&](const Files& f) { return MarkReceived(f, base, 4); }, {"MSGHDR.BBS", "MSGTOIDX.BBS"}},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::map<std::string, std::string> before = All();
    test::FaultyFileSystem recording;
    // A whole run first, through a file system that lists its writes: this gives the order to
    // check and the finished files.
    EXPECT_EQ(c.run(Files(PathResolver(Environment{}), recording)), MessageChange::kDone);
    std::vector<std::string> written;
    for (const std::string& path : recording.written()) written.push_back(path.substr(path.rfind('/') + 1));
    ASSERT_EQ(written, c.writes) << c.name;
    const std::map<std::string, std::string> after = All();
    // Starts at 1 and stops before the last write, since no writes would give kDone and all of
    // them kAlready. That is three cuts for a delete and one for a mark.
    for (size_t cut = 1; cut < c.writes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + " cut after " + c.writes[cut - 1]);
      for (const auto& [name, bytes] : before) dir.write(name, bytes);
      // Each file is written once in a run, so its finished bytes put in place stand for a write
      // that went through.
      for (size_t w = 0; w < cut; ++w) dir.write(c.writes[w], after.at(c.writes[w]));
      EXPECT_EQ(c.run(files), MessageChange::kFinished);
      EXPECT_EQ(All(), after);
    }
  }
}

// A base without a header file reads as empty and takes no lock, but a change on it throws; a
// missing directory fails even for a reading.
TEST_F(MessageBaseReaderTest, NoSuchMessageOrNoBase) {
  EXPECT_THROW(MarkReceived(files, base, 5), MessageBaseError);
  test::TempDir empty;
  const MessageBaseFiles none(empty.path() + "/");
  EXPECT_TRUE(ReadMessageBase(files, none).messages.empty());
  std::string warning;
  EXPECT_EQ(LockForReading(files, none, &warning), nullptr);
  EXPECT_FALSE(empty.exists("MSGINFO.BBS")) << "a reading creates nothing";
  EXPECT_NE(LockForReading(files, base, &warning), nullptr);
  EXPECT_EQ(warning, "");
  EXPECT_THROW(DeleteMessage(files, none, 1), MessageBaseError);
  EXPECT_THROW(ReadMessageBase(files, MessageBaseFiles(empty.path() + "/missing/")), FileError);
}

// Cut short at every length, or any byte changed: never a crash, and a
// message whose text is not all there says so instead of showing a part.
TEST_F(MessageBaseReaderTest, CutShortOrDamagedFilesAreReportedNotFatal) {
  const std::string headers = File("MSGHDR.BBS"), text = File("MSGTXT.BBS");
  for (size_t length = 0; length <= text.size(); length += 64) {
    dir.write("MSGTXT.BBS", text.substr(0, length));
    const MessageBaseContents c = ReadMessageBase(files, base);
    for (const BaseMessage& m : c.messages) {
      if (m.damage.empty()) {
        EXPECT_NO_THROW(ReadMessageText(files, base, m));
      } else {
        EXPECT_THROW(ReadMessageText(files, base, m), MessageBaseError);
      }
    }
    // The last message uses the last block, so any missing text damages at least one message, and
    // only the full length has no problems.
    EXPECT_EQ(c.problems.empty(), length == text.size());
  }
  dir.write("MSGTXT.BBS", text);
  for (size_t length = 0; length < headers.size(); length += 17) {
    dir.write("MSGHDR.BBS", headers.substr(0, length));
    const MessageBaseContents c = ReadMessageBase(files, base);
    // Only whole headers become messages; the rest of a cut one is a problem, except when the cut
    // falls between records.
    EXPECT_EQ(c.messages.size(), length / kHeaderSize);
    EXPECT_EQ(c.problems.empty(), length % kHeaderSize == 0);
  }
  for (size_t at = 0; at < headers.size(); ++at) {
    // Changed from the whole headers each time, so one byte is wrong at a time.
    std::string flipped = headers;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
    dir.write("MSGHDR.BBS", flipped);
    for (const BaseMessage& m : ReadMessageBase(files, base).messages) {
      // Deleted messages are passed over because the scan does not judge their text.
      if (m.damage.empty() && !m.deleted()) {
        EXPECT_NO_THROW(ReadMessageText(files, base, m));
      }
    }
  }
}

}  // namespace
}  // namespace yakka
