/*
 * Tests the decoding of a reason record from bytes in memory, then the reading of the file that
 * holds one. The decoding cases cover full, damaged, empty and cut records, and expect two lines
 * of 80 characters whatever the input. The file cases use a temporary directory and check that
 * reading creates and changes nothing. Records are built by hand here, so the byte layout is
 * checked independently of any encoder.
 */
#include "resident/reason_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// A record as the door writes it: length byte, text, blank fill, twice.
std::string Record(const std::string& first, const std::string& second) {
  std::string bytes;
  for (const std::string* text : {&first, &second}) {
    bytes += static_cast<char>(text->size());
    bytes += *text;
    // The fill keeps each field at 81 bytes with its length byte, which puts the second length at
    // offset 81 and the total at 162. A text over 80 characters would wrap this count.
    bytes += std::string(80 - text->size(), ' ');
  }
  return bytes;
}

std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST(ReasonRecordTest, DecodesBothLines) {
  ReasonLines lines = DecodeReasonRecord(
      Record(" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled...", " Reason for chat: hi"));
  EXPECT_EQ(lines.first, Pad(" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled..."));
  EXPECT_EQ(lines.second, Pad(" Reason for chat: hi"));
}

TEST(ReasonRecordTest, FirstLineOfExactlyEightyCharacters) {
  std::string full(80, 'A');
  // A distinct last character shows that column 80 is kept, and that the second line's length byte
  // right behind it is not taken for text.
  full[79] = 'Z';
  ReasonLines lines = DecodeReasonRecord(Record(full, "B"));
  EXPECT_EQ(lines.first, full);
  EXPECT_EQ(lines.second, Pad("B"));
}

TEST(ReasonRecordTest, LengthByteIsHonouredNotTheFill) {
  std::string bytes = Record("abc", "de");
  bytes[1 + 3] = 'X';  // garbage beyond the length is not shown
  // 255 is cut to 80, so the X at offset 4, just past "abc", comes back as text. The second line
  // is found at its fixed offset, not through the first length, and so stays intact.
  bytes[0] = static_cast<char>(255);  // a damaged length shows the whole field
  ReasonLines lines = DecodeReasonRecord(bytes);
  EXPECT_EQ(lines.first, std::string("abcX") + std::string(76, ' '));
  EXPECT_EQ(lines.second, Pad("de"));
}

TEST(ReasonRecordTest, EmptyGivesNoReason) {
  ReasonLines lines = DecodeReasonRecord("");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  // Only the first line carries the message; the second is blank but still full width, so callers
  // can draw both alike.
  EXPECT_EQ(lines.second, std::string(80, ' '));
}

TEST(ReasonRecordTest, EveryCutShortRecordGivesTwoFullLines) {
  std::string bytes = Record(std::string(80, 'a'), std::string(80, 'b')) + "trailing bytes";
  // Starts at 1 because empty input means "no reason" instead of a cut record. The last lengths
  // run past 162 into the trailing bytes, which must not show.
  for (size_t length = 1; length <= bytes.size(); ++length) {
    ReasonLines lines = DecodeReasonRecord(std::string_view(bytes).substr(0, length));
    ASSERT_EQ(lines.first.size(), 80u) << length;
    ASSERT_EQ(lines.second.size(), 80u) << length;
    // One byte goes to the length, so 10 bytes hold 9 letters; from 81 bytes on the first line is
    // complete.
    size_t first_chars = std::min<size_t>(length - 1, 80);
    EXPECT_EQ(lines.first, std::string(first_chars, 'a') + std::string(80 - first_chars, ' ')) << length;
    // Text of the second line begins at offset 82: 82 bytes give none of it, 83 give one letter.
    // The test on length also keeps the unsigned subtraction from wrapping.
    size_t second_chars = length > 82 ? std::min<size_t>(length - 82, 80) : 0;
    EXPECT_EQ(lines.second, std::string(second_chars, 'b') + std::string(80 - second_chars, ' '))
        << length;
  }
}

// The viewer only reads: a missing file, or a link to one that does not
// exist (pointed at /etc/nologin it would lock every user out), is never
// created.
TEST(ReasonRecordTest, MissingFileIsNotCreated) {
  test::TempDir dir;
  PathResolver resolver(Environment{});
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  EXPECT_FALSE(dir.exists("YAKKA.RSN"));

  // The link's target does not exist, so an open that could create files would make "nologin"
  // here.
  std::filesystem::create_symlink(dir.file("nologin"), dir.file("YAKKA.RSN"));
  lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  EXPECT_FALSE(std::filesystem::exists(dir.file("nologin")));
}

TEST(ReasonRecordTest, FileIsFoundInAnyCaseAndLeftAsItWas) {
  test::TempDir dir;
  // The extra text makes the file longer than a record; it must neither show in the lines nor be
  // cut off by the read.
  std::string bytes = Record("first", "second") + "more of the file";
  dir.write("yakka.rsn", bytes);
  PathResolver resolver(Environment{});
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad("first"));
  EXPECT_EQ(lines.second, Pad("second"));
  EXPECT_FALSE(dir.exists("YAKKA.RSN"));
  EXPECT_EQ(dir.read("yakka.rsn"), bytes);
}

TEST(ReasonRecordTest, MissingDirectoryGivesNoReason) {
  test::TempDir dir;
  PathResolver resolver(Environment{});
  // A path through missing directories ends like a missing file, with the "no reason" line and no
  // error for the caller.
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/not/there/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
}

TEST(ReasonRecordTest, SystemDirectoryIsMadeAbsolute) {
  test::TempDir dir;
  mkdir(dir.file("RA").c_str(), 0755);
  // Maps drive C: to the temporary directory, so the DOS path with backslashes and a lower-case
  // name must resolve to the real "RA". A path that is already absolute has to come back
  // unchanged, without a second slash.
  PathResolver resolver(Environment{{"YAKKA_DRIVE_C=" + dir.path()}});
  EXPECT_EQ(AbsoluteSystemDirectory(resolver, "C:\\ra\\"), dir.path() + "/RA/");
  EXPECT_EQ(AbsoluteSystemDirectory(resolver, dir.path() + "/RA/"), dir.path() + "/RA/");
  // Empty input yields the working directory of the test run, so just its form is checked.
  std::string relative = AbsoluteSystemDirectory(resolver, "");
  ASSERT_FALSE(relative.empty());
  EXPECT_EQ(relative.front(), '/');
  EXPECT_EQ(relative.back(), '/');
}

}  // namespace
}  // namespace yakka
