#include "common/msgbase/message_base_repair.h"

#include <gtest/gtest.h>

#include "tests/support/little_endian.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

using test::Le16;

// A length byte, the text, blanks to the field's end.
std::string Field(const std::string& text, size_t capacity) {
  std::string f(1, static_cast<char>(text.size()));
  f += text;
  f.resize(capacity + 1, ' ');
  return f;
}

// A header as the BBS leaves one, reply links and all: number, attribute,
// board 3, addressee.
std::string Header(int number, uint8_t attribute, const std::string& to) {
  std::string h = Le16(number) + Le16(0) + Le16(9) + Le16(0) + Le16(number - 1) + Le16(1) + std::string(12, '\0');
  h += static_cast<char>(attribute);
  h += '\0';
  h += '\x03';
  h += Field("09:30", 5) + Field("12-01-26", 8) + Field(to, 35) + Field("Ann Caller", 35) + Field("Hi", 72);
  return h;
}

std::string Info(int highest, int count) { return Le16(1) + Le16(highest) + Le16(count) + std::string(400, 'b'); }

// The records the last headers lack are made as each header's attribute
// says: a message deleted or received after a store was cut off is not
// indexed again as new mail. Lacking a MSGIDX.BBS record, the header's
// store was cut off before or after its count: the live headers are
// counted again (and the highest number raised past a header an older
// writer never counted). Lacking only to-index records, the count stands.
TEST(MessageBaseRepairTest, IndexRecordsCompletedAsTheHeadersSay) {
  const std::string headers = Header(1, 8, "Sam Sysop") + Header(2, 8 | kReceivedAttribute, "Sam Sysop") +
                              Header(3, 8 | kDeletedAttribute, "Sam Sysop");
  const std::string index = Le16(1) + '\x03' + Le16(2) + '\x03' + Le16(-1) + '\x03';
  const std::string to_index = Field("Sam Sysop", 35) + Field("* Received *", 35) + Field("* Deleted *", 35);
  struct Case {
    const char* name;
    size_t indexed, to_indexed;  // records the files hold before
    std::string info_before, info_after;
    bool recounted;
  } cases[] = {
      {"store cut after its header", 1, 1, Info(3, 3), Info(3, 2), true},
      {"cut before its count", 1, 1, Info(3, 1), Info(3, 2), true},
      {"older writer, counters last", 2, 2, Info(2, 2), Info(3, 2), true},
      {"cut before the to-index", 3, 2, Info(3, 7), Info(3, 7), false},
      {"nothing to do", 3, 3, Info(3, 7), Info(3, 7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("MSGINFO.BBS", c.info_before);
    dir.write("MSGHDR.BBS", headers);
    dir.write("MSGTXT.BBS", std::string(3 * kTextRecordSize, ' '));
    dir.write("MSGIDX.BBS", index.substr(0, c.indexed * kIndexSize));
    dir.write("MSGTOIDX.BBS", to_index.substr(0, c.to_indexed * kToIndexSize));
    const Files files{PathResolver(Environment{})};
    const MessageBaseFiles base(dir.path() + "/");
    MessageInfo info = DecodeMessageInfo(c.info_before);
    EXPECT_EQ(CompleteIndexes(files, base, info), c.recounted);
    EXPECT_EQ(info.raw, c.info_after);
    EXPECT_EQ(dir.read("MSGINFO.BBS"), c.info_after);
    EXPECT_EQ(dir.read("MSGIDX.BBS"), index);
    EXPECT_EQ(dir.read("MSGTOIDX.BBS"), to_index);
    EXPECT_EQ(dir.read("MSGHDR.BBS"), headers);
  }
}

// Index files that are not there are not made here (a store makes them
// before it repairs; a mark or a delete leaves them to the BBS).
TEST(MessageBaseRepairTest, MissingIndexFilesAreLeftMissing) {
  test::TempDir dir;
  dir.write("MSGINFO.BBS", Info(1, 1));
  dir.write("MSGHDR.BBS", Header(1, 8, "Sam Sysop"));
  const Files files{PathResolver(Environment{})};
  MessageInfo info = DecodeMessageInfo(Info(1, 1));
  EXPECT_FALSE(CompleteIndexes(files, MessageBaseFiles(dir.path() + "/"), info));
  EXPECT_FALSE(dir.exists("MSGIDX.BBS"));
  EXPECT_FALSE(dir.exists("MSGTOIDX.BBS"));
}

}  // namespace
}  // namespace yakka
