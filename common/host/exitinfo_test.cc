/*
 * Checks decoding, patching, encoding and the file functions of the drop file against records
 * whose offsets are written out as plain numbers, so a wrong offset constant in the code cannot
 * hide. Caller() supplies the usual record, and tests vary single fields of it. The tests of pure
 * functions pass strings straight in. The file tests run inside a temporary current directory,
 * because the drop file is opened by its bare name.
 */
#include "common/host/exitinfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "common/host/host_error.h"
#include "common/host/host_records_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

#include "tests/support/host_files.h"

namespace yakka {
namespace {

// A record as the host BBS leaves it, with a second record behind it that
// the door must never touch.
test::RecordBytes Caller() {
  // The filler is not zero, so a read past a text's end or a write to a byte that should stay
  // shows up in a comparison.
  test::RecordBytes r(kExitInfoRecordSize + 100, '\x5a');
  // Only the length byte and the characters are set, so the two bytes after the ten of the data
  // phone keep the filler. DamagedRecords counts on that.
  r.text(241, "Anna Caller").text(277, "Lund").text(319, "046-123456").text(332, "");
  r.text(345, "21:05").text(351, "03-14-93");
  // Flag byte 5 has bits 0 and 2 set and 128 only bit 7, which shows the bit order in the decoded
  // strings.
  r.byte(360, 8 | 64).byte(361, 5).byte(362, 0).byte(363, 255).byte(364, 128);
  // 65000 is above 32767; read as a signed number it would come out as -536.
  r.le16(373, 65000).le16(377, 11).le16(379, 22).le16(381, 33).le16(383, 44);
  r.le16(387, 20).le16(435, 40).le16(449, 2).le16(451, 512).byte(475, 0);
  return r;
}

TEST(ExitInfoTest, EveryFieldAtItsOffset) {
  const CallerInfo c = DecodeExitInfo(Caller().str());
  EXPECT_EQ(c.full_name, "Anna Caller");
  EXPECT_EQ(c.first_name, "Anna");
  EXPECT_EQ(c.city, "Lund");
  EXPECT_EQ(c.data_phone, "046-123456");
  // The stored home phone has length zero, which the decoder turns into this word.
  EXPECT_EQ(c.home_phone, "None");
  EXPECT_EQ(c.last_time, "21:05");
  EXPECT_EQ(c.last_date, "03-14-93");
  EXPECT_TRUE(c.ansi);
  EXPECT_TRUE(c.full_screen_editor);
  EXPECT_EQ(c.flags[0], "X-X-----");
  EXPECT_EQ(c.flags[1], "--------");
  EXPECT_EQ(c.flags[2], "XXXXXXXX");
  EXPECT_EQ(c.flags[3], "-------X");
  EXPECT_EQ(c.security, 65000);  // unsigned
  EXPECT_EQ(c.code_q, 11);
  EXPECT_EQ(c.code_s, 22);
  EXPECT_EQ(c.code_r, 33);
  EXPECT_EQ(c.code_t, 44);
  EXPECT_EQ(c.minutes_used, 20);
  // The total is not stored: it is 20 minutes used plus 40 left.
  EXPECT_EQ(c.time_total, 60);
  EXPECT_EQ(c.minutes_left(), 40);
  EXPECT_EQ(c.page_count, 3);  // stored 2, plus this run
  EXPECT_EQ(c.download_limit, 512);
  EXPECT_EQ(c.wants_chat, 255);  // never read
}

TEST(ExitInfoTest, AttributeBits) {
  // 64 alone is the editor bit without ANSI, which must not turn the editor on. 255 shows that the
  // other bits do not disturb the two.
  const struct {
    int attributes;
    bool ansi, editor;
  } cases[] = {{0, false, false}, {8, true, false}, {64, false, false}, {72, true, true}, {255, true, true}};
  for (const auto& c : cases) {
    test::RecordBytes r = Caller();
    r.byte(360, c.attributes);
    const CallerInfo caller = DecodeExitInfo(r.str());
    EXPECT_EQ(caller.ansi, c.ansi) << c.attributes;
    EXPECT_EQ(caller.full_screen_editor, c.editor) << c.attributes;
  }
}

TEST(ExitInfoTest, DamagedRecords) {
  const std::string full = Caller().str();
  // Every length: the missing rest reads as zeros, never past the bytes.
  for (size_t length = 0; length <= kExitInfoRecordSize; ++length) {
    const CallerInfo c = DecodeExitInfo(std::string_view(full).substr(0, length));
    // The count starts at byte 449, so up to this length none of it is present: stored 0, plus one
    // for this run.
    if (length <= 449) {
      EXPECT_EQ(c.page_count, 1) << length;
    }
    // At 241 bytes or fewer even the name's length byte is missing.
    if (length <= 241) {
      EXPECT_EQ(c.full_name, "") << length;
    }
  }
  // Length bytes beyond their capacity read the whole field only.
  test::RecordBytes r = Caller();
  // Each length is more than its field holds: 255 against 35, 13 against 12 and 6 against 5.
  r.byte(241, 255).byte(319, 13).byte(345, 6);
  const CallerInfo c = DecodeExitInfo(r.str());
  EXPECT_EQ(c.full_name.size(), 35u);
  // Ten characters were written and the field holds twelve, so the last two are filler; the
  // thirteenth would be the length byte of the home phone.
  EXPECT_EQ(c.data_phone, "046-123456\x5a\x5a");
  // A sixth character would be byte 351, the length byte of the date.
  EXPECT_EQ(c.last_time, "21:05");
  // A page count that cannot grow does not fit its field.
  r.le16(449, 32767);
  // The call is caught by hand rather than with EXPECT_THROW so that the error number can be
  // checked too.
  try {
    DecodeExitInfo(r.str());
    ADD_FAILURE() << "page count 32768 taken";
  } catch (const HostError& e) {
    EXPECT_EQ(e.number(), 6);
  }
}

TEST(ExitInfoTest, PatchPutsOnlyTheFourFields) {
  const std::string before = Caller().str().substr(0, kExitInfoRecordSize);
  // Decoding already counts this run, so the page count to be patched in is 3, not the stored 2.
  CallerInfo c = DecodeExitInfo(before);
  // The sysop gave three minutes: used 20 -> 17, left 40 -> 43.
  c.minutes_used = 17;
  // Differs from the 255 that decoding sets, so the test sees the caller's value written.
  c.wants_chat = 0;
  const std::string after = PatchExitInfo(before, c);
  // Fatal on a wrong size, because the loop and the slices below index by it.
  ASSERT_EQ(after.size(), kExitInfoRecordSize);
  for (size_t i = 0; i < after.size(); ++i) {
    // Both bytes of the three 16-bit fields, and the single wants-chat byte.
    const bool field = i == 387 || i == 388 || i == 435 || i == 436 || i == 449 || i == 450 || i == 475;
    if (!field) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  // The length is given because the literal holds a zero byte, which would otherwise end the
  // string. 17 is 0x11, and the low byte comes first.
  EXPECT_EQ(after.substr(387, 2), std::string("\x11\x00", 2));
  // The total stays 60, so 60 - 17 = 43 minutes are left, 0x2b.
  EXPECT_EQ(after.substr(435, 2), std::string("\x2b\x00", 2));
  EXPECT_EQ(after.substr(449, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(after[475], '\0');
}

TEST(ExitInfoTest, PatchOfShortRecordAndHugeTime) {
  CallerInfo c;
  c.minutes_used = 10;
  c.time_total = 10 + 40000;  // more than 16 bits of minutes left
  c.page_count = -2;
  const std::string patched = PatchExitInfo("\x01\x02", c);
  ASSERT_EQ(patched.size(), kExitInfoRecordSize);
  // The two bytes given are kept and the padding after them is zero.
  EXPECT_EQ(patched.substr(0, 3), std::string("\x01\x02\x00", 3));
  // 40000 is held at 32767, 0x7fff, rather than wrapping to a negative number.
  EXPECT_EQ(patched.substr(435, 2), "\xff\x7f");
  // -2 is 0xfffe, low byte first.
  EXPECT_EQ(patched.substr(449, 2), "\xfe\xff");
  // The test never sets wants_chat, so this is the value a fresh CallerInfo starts with.
  EXPECT_EQ(static_cast<uint8_t>(patched[475]), 255);
}

// Makes a temporary directory the current one for each test. The destructor body restores the old
// directory before dir_ is destroyed. The current directory belongs to the whole process, so these
// tests cannot share it with others on parallel threads.
class ExitInfoFileTest : public ::testing::Test {
 protected:
  ExitInfoFileTest() : cwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~ExitInfoFileTest() override { std::filesystem::current_path(cwd_); }

  test::TempDir dir_;
  std::filesystem::path cwd_;
  Files files_{PathResolver(Environment{})};
};

TEST(ExitInfoTest, GarbageOfAnyLength) {
  // The fixed seed makes a failing round repeat with the same bytes.
  std::mt19937 random(476);
  for (int round = 0; round < 500; ++round) {
    // Lengths run from 0 to 599, on both sides of the 476-byte record.
    std::string bytes(random() % 600, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    try {
      const CallerInfo c = DecodeExitInfo(bytes);
      EXPECT_LE(c.full_name.size(), 35u);
      EXPECT_EQ(PatchExitInfo(bytes, c).size(), kExitInfoRecordSize);
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), 6);  // a stored page count of 32767
    }
  }
}

TEST_F(ExitInfoFileTest, WriteBackTakesTheFileAsItIsNow) {
  dir_.write("EXITINFO.BBS", Caller().str());
  CallerInfo c = ReadExitInfo(files_);
  // Something changed the record since start-up (an F-key command, the BBS).
  test::RecordBytes changed = Caller();
  // None of these is among the four fields written back, so the new values must survive the write.
  changed.text(241, "Someone Else").le16(451, 9).byte(360, 0);
  dir_.write("EXITINFO.BBS", changed.str());
  c.minutes_used = 17;
  WriteBackExitInfo(files_, c);

  const std::string now = dir_.read("EXITINFO.BBS");
  // The 100 bytes behind record 1 must come through unchanged.
  const std::string expected = PatchExitInfo(changed.str(), c) + changed.str().substr(kExitInfoRecordSize);
  EXPECT_EQ(now, expected);
  // 0x0c is the length byte, 12 characters.
  EXPECT_EQ(now.substr(241, 13), std::string("\x0cSomeone Else"));
}

TEST_F(ExitInfoFileTest, RereadAfterCommand) {
  dir_.write("EXITINFO.BBS", Caller().str());
  CallerInfo c = ReadExitInfo(files_);
  // Not the 255 of start-up, so a reread that reset the byte would be noticed.
  c.wants_chat = 0;
  WriteBackExitInfo(files_, c);  // before the command
  // The command itself leaves the file alone: nothing moves.
  CallerInfo again = RereadExitInfo(files_, c);
  // The count was raised from 2 to 3 at start-up and written back; a reread that counted again
  // would give 4.
  EXPECT_EQ(again.page_count, 3);
  EXPECT_EQ(again.wants_chat, 0);
  EXPECT_EQ(again.minutes_used, 20);
  EXPECT_EQ(again.minutes_left(), 40);
  // A command that changes the record reaches the door.
  test::RecordBytes changed = Caller();
  // The time total is worked out anew from these, 25 + 5 = 30, which leaves 5 minutes.
  changed.le16(387, 25).le16(435, 5).le16(449, 3).text(277, "Malmo");
  dir_.write("EXITINFO.BBS", changed.str());
  again = RereadExitInfo(files_, c);
  EXPECT_EQ(again.city, "Malmo");
  EXPECT_EQ(again.minutes_left(), 5);
  EXPECT_EQ(again.page_count, 3);
}

TEST_F(ExitInfoFileTest, VanishedFileIsAnErrorAndNotRecreated) {
  dir_.write("EXITINFO.BBS", Caller().str());
  const CallerInfo c = ReadExitInfo(files_);
  std::filesystem::remove(dir_.file("EXITINFO.BBS"));
  try {
    WriteBackExitInfo(files_, c);
    ADD_FAILURE() << "written";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("EXITINFO.BBS")));
}

// A file that ends before the fields the door reads (the download limit at
// 451) is error 62 at start-up and after a command, as a short DORINFO1.DEF
// is; one that holds them reads, and is written back whole.
TEST_F(ExitInfoFileTest, FileShorterThanItsFieldsIsError62) {
  // 452 is one byte short of the last field and 453 just holds it; 475 has all the fields read but
  // not the whole record.
  for (size_t length : {size_t{0}, size_t{1}, size_t{241}, size_t{452}, size_t{453}, size_t{475}}) {
    SCOPED_TRACE(length);
    dir_.write("EXITINFO.BBS", Caller().str().substr(0, length));
    const auto read = [this] { return ReadExitInfo(files_); };
    const auto reread = [this] { return RereadExitInfo(files_, CallerInfo{}); };
    // The two lambdas have different types, so std::function gives the list one common type.
    for (const auto& step : {std::function<CallerInfo()>(read), std::function<CallerInfo()>(reread)}) {
      if (length >= kExitInfoFieldsEnd) {
        EXPECT_EQ(step().full_name, "Anna Caller");
        continue;
      }
      try {
        step();
        ADD_FAILURE() << "read";
      } catch (const HostError& e) {
        EXPECT_EQ(e.number(), error_number::kPastEndOfFile);
      }
    }
  }
}

// The writer against the test's own byte-by-byte builder of the BBS record.
TEST(ExitInfoTest, FreshRecordHasTheBbsLayout) {
  test::ExitInfoFields f;
  f.home_phone = "";
  f.attributes = 8 | 64;
  f.flags = {5, 0, 255, 128};
  f.security = 65000;
  f.code_q = 11, f.code_s = 22, f.code_r = 33, f.code_t = 44;
  f.page_count = 2;
  f.download_limit = 512;
  CallerInfo c;
  c.full_name = f.full_name;
  c.city = f.city;
  c.data_phone = f.data_phone;
  // The encoder stores this word as an empty text, matching the empty phone in f.
  c.home_phone = "None";
  c.last_time = f.last_time;
  c.last_date = f.last_date;
  c.ansi = c.full_screen_editor = true;
  c.flags = {"X-X-----", "--------", "XXXXXXXX", "-------X"};
  c.security = 65000;
  c.code_q = 11, c.code_s = 22, c.code_r = 33, c.code_t = 44;
  c.minutes_used = static_cast<int16_t>(f.minutes_used);
  // The encoder gets the minutes left from the total less the minutes used, so both must be set.
  c.time_total = f.minutes_used + f.minutes_left;
  c.page_count = 2;
  c.download_limit = 512;
  const std::string record = EncodeExitInfo(c);
  // Comparing whole records also catches a stray byte between the fields.
  EXPECT_EQ(record, test::BuildExitInfo(f));
  EXPECT_EQ(StoredPageCount(record), 2);
  // Encoding leaves the count as it is; the decoder adds the run.
  EXPECT_EQ(DecodeExitInfo(record).page_count, 3);

  c.full_name = std::string(40, 'n');  // cut to the field, the city untouched
  EXPECT_EQ(DecodeExitInfo(EncodeExitInfo(c)).full_name, std::string(35, 'n'));
  EXPECT_EQ(DecodeExitInfo(EncodeExitInfo(c)).city, "Lund");
}

}  // namespace
}  // namespace yakka
