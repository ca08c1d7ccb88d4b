/*
 * Checks decoding and encoding of the BBS configuration record against bytes placed by hand.
 * FullConfig builds a record with a known value at each tested offset; the tests hand it to
 * DecodeConfigRa whole, altered or cut short, or write it to a temporary directory for
 * ReadConfigRa. The two differ on short input: decoding bytes fills in zeros, while reading a file
 * throws a HostError. The last test goes the other way and compares EncodeConfigRa with a record
 * from the shared fixture.
 */
#include "common/host/config_ra.h"

#include <gtest/gtest.h>

#include <random>

#include "common/host/host_error.h"
#include "common/host/host_records_fixture.h"
#include "tests/support/temp_dir.h"

#include "tests/support/host_files.h"

namespace yakka {
namespace {

// The 0xEE fill makes a read at a wrong offset visible; a zero fill could pass for an empty text
// or a zero number.
test::RecordBytes FullConfig() {
  test::RecordBytes r(kConfigRaRecordSize, '\xee');
  r.text(595, "08:00").text(601, "23:30");
  r.text(607, "The sysop is running a program, one moment...");
  r.text(812, "c:\\ra\\txt").text(995, "C:\\RA\\MSGBASE\\");
  // Leading blanks, lower case and parameters in one value: decoding must leave just the
  // upper-case program path.
  r.text(1117, "  c:\\bin\\qedit.exe *N /x ");
  r.text(1374, "Joe Sysop");
  r.le16(1485, 3).le16(1487, 45);
  return r;
}

TEST(ConfigRaTest, EveryFieldAtItsOffset) {
  const BbsConfig c = DecodeConfigRa(FullConfig().str());
  EXPECT_EQ(c.page_start, "08:00");
  EXPECT_EQ(c.page_end, "23:30");
  EXPECT_EQ(c.fkey_notice, "The sysop is running a program, one moment...");
  EXPECT_EQ(c.display_directory, "C:\\RA\\TXT\\");
  EXPECT_EQ(c.message_directory, "C:\\RA\\MSGBASE\\");
  EXPECT_EQ(c.external_editor, "C:\\BIN\\QEDIT.EXE");
  EXPECT_EQ(c.sysop_name, "Joe Sysop");
  EXPECT_EQ(c.sysop_first_name, "Joe");
  EXPECT_EQ(c.max_pages, 3);
  EXPECT_EQ(c.yell_seconds, 45);
}

TEST(ConfigRaTest, QuirksOfTheFields) {
  test::RecordBytes r = FullConfig();
  // Page times are the five bytes whatever the length byte; 00:00 ends at midnight.
  r.byte(595, 0).text(601, "00:00");
  // Both words are signed, so the bytes of 0x8000 must come back as -32768.
  r.text(1374, "Sysop").le16(1485, -1).le16(1487, 0x8000);
  const BbsConfig c = DecodeConfigRa(r.str());
  EXPECT_EQ(c.page_start, "08:00");
  EXPECT_EQ(c.page_end, "24:00");
  EXPECT_EQ(c.sysop_first_name, "Sysop");
  EXPECT_EQ(c.max_pages, -1);
  EXPECT_EQ(c.yell_seconds, -32768);
}

TEST(ConfigRaTest, LengthByteLargerThanTheFieldReadsTheField) {
  test::RecordBytes r = FullConfig();
  r.text(1374, std::string(35, 'N')).byte(1374, 255);  // the next byte (1410) is 0xEE
  r.byte(812, 200);
  const BbsConfig c = DecodeConfigRa(r.str());
  EXPECT_EQ(c.sysop_name, std::string(35, 'N'));
  EXPECT_EQ(c.display_directory.size(), 61u);  // 60 characters and the backslash
}

TEST(ConfigRaTest, CutShortReadsAsZeros) {
  const std::string full = FullConfig().str();
  // A field falls to its zero value once the cut is at or before its first byte: a length of 1374
  // ends just before the name's length byte.
  for (size_t length = 0; length <= full.size(); ++length) {
    const BbsConfig c = DecodeConfigRa(std::string_view(full).substr(0, length));
    if (length <= 1374) {
      EXPECT_EQ(c.sysop_name, "") << length;
    }
    if (length <= 1485) {
      EXPECT_EQ(c.max_pages, 0) << length;
    }
    if (length <= 1487) {
      EXPECT_EQ(c.yell_seconds, 0) << length;
    }
  }
  // Cut inside the name: the length byte stands, the missing characters are zeros.
  EXPECT_EQ(DecodeConfigRa(full.substr(0, 1377)).sysop_name, std::string("Jo\0\0\0\0\0\0\0", 9));
  // The page time is a fixed five bytes, so empty input gives five NULs, not an empty text; the
  // directory still gets its backslash.
  const BbsConfig empty = DecodeConfigRa("");
  EXPECT_EQ(empty.page_start, std::string(5, '\0'));
  EXPECT_EQ(empty.display_directory, "\\");
  EXPECT_EQ(empty.sysop_first_name, "");
}

// A CONFIG.RA that ends before the yell length (the last field read) is
// error 62: no page hours of zeros, no empty sysop, no base in the root.
TEST(ConfigRaTest, FileShorterThanItsFieldsIsError62) {
  test::TempDir dir;
  const Files files{PathResolver(Environment{})};
  // The yell length takes bytes 1487 and 1488: a file of 1488 bytes holds half of it and must
  // fail, and 1489 is the shortest that passes.
  for (size_t length : {size_t{0}, size_t{1}, size_t{600}, size_t{1488}, size_t{1489}, size_t{3186}}) {
    SCOPED_TRACE(length);
    dir.write("CONFIG.RA", FullConfig().str().substr(0, length));
    if (length >= kConfigRaFieldsEnd) {
      EXPECT_EQ(ReadConfigRa(files, dir.file("CONFIG.RA")).yell_seconds, 45);
      continue;
    }
    try {
      ReadConfigRa(files, dir.file("CONFIG.RA"));
      ADD_FAILURE() << "read";
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), error_number::kPastEndOfFile);
    }
  }
}

TEST(ConfigRaTest, GarbageOfAnyLength) {
  // The fixed seed repeats the same inputs on each run; lengths of 0 to 3299 fall on both sides of
  // the record size.
  std::mt19937 random(3186);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 3300, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const BbsConfig c = DecodeConfigRa(bytes);
    EXPECT_EQ(c.page_start.size(), 5u);
    EXPECT_LE(c.sysop_name.size(), 35u);
    EXPECT_LE(c.display_directory.size(), 61u);
  }
}

TEST(ConfigRaTest, FreshRecordHasTheBbsLayout) {
  test::ConfigRaFields f;
  f.page_start = "08:00";
  f.page_end = "23:30";
  f.display_directory = "/srv/bbs/txt";
  f.message_directory = "C:\\RA\\MSGBASE";
  f.external_editor = "qedit *N";
  f.max_pages = 4;
  f.yell_seconds = 45;
  BbsConfig c;
  c.page_start = f.page_start;
  c.page_end = f.page_end;
  c.fkey_notice = f.fkey_notice;
  c.display_directory = f.display_directory;
  c.message_directory = f.message_directory;
  c.external_editor = f.external_editor;
  c.sysop_name = f.sysop_name;
  c.max_pages = 4;
  c.yell_seconds = 45;
  EXPECT_EQ(EncodeConfigRa(c), test::BuildConfigRa(f));
}

}  // namespace
}  // namespace yakka
