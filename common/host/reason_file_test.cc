/*
 * Checks the headline text, the bytes of the record on disk, and what happens with links and a
 * full disk. The tests work on real files in temporary directories and read the bytes back. The
 * layout they rely on is two fields of 81 bytes, each a length byte and 80 characters, which makes
 * 162.
 */
#include "common/host/reason_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/files/file_error.h"
#include "tests/support/faulty_file_system.h"

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

LocalTime At(int year, int month, int day, int hour, int minute) {
  LocalTime t;
  t.year = year, t.month = month, t.day = day, t.hour = hour, t.minute = minute;
  return t;
}

TEST(ReasonFileTest, HeadlineNamesDayMonthYearTimeCallerAndCity) {
  CallerInfo caller;
  caller.full_name = "Joe Caller";
  caller.city = "Springfield";
  EXPECT_EQ(ReasonHeadline(At(2026, 3, 5, 9, 7), caller),
            " On 05-Mar-2026 at 09:07, Joe Caller from Springfield yelled...");
  caller.city = "";  // a host that gave no city: no doubled blank
  EXPECT_EQ(ReasonHeadline(At(2026, 3, 5, 9, 7), caller), " On 05-Mar-2026 at 09:07, Joe Caller yelled...");
}

TEST(ReasonFileTest, NewFileIsTheRecordAndALongerFileKeepsItsTail) {
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  CallerInfo caller;
  // A name of 35 characters brings the headline to 81, one more than its field holds.
  caller.full_name = std::string(35, 'N');
  caller.city = "Town";
  const LocalTime now = At(2026, 12, 19, 23, 30);

  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "a chat");
  std::string bytes = dir.read("YAKKA.RSN");
  ASSERT_EQ(bytes.size(), 162u);
  // 4 + 11 + 4 + 5 + 2 + 35 + 6 + 4 + 10 characters: cut to 80.
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 80);
  EXPECT_EQ(bytes.substr(1, 26), " On 19-Dec-2026 at 23:30, ");
  // The second field starts at byte 81: " Reason for chat: " is 18 characters and "a chat" 6, so
  // its length byte is 24.
  EXPECT_EQ(static_cast<uint8_t>(bytes[81]), 24);
  EXPECT_EQ(bytes.substr(82, 24), " Reason for chat: a chat");

  // The old bytes are "z" so that any the new record fails to cover would show; "TAIL" lies just
  // past byte 162.
  dir.write("YAKKA.RSN", std::string(162, 'z') + "TAIL");
  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "again");
  bytes = dir.read("YAKKA.RSN");
  ASSERT_EQ(bytes.size(), 166u);
  EXPECT_EQ(bytes.substr(82, 23), " Reason for chat: again");
  // The reason text ends at 82 + 23 = 105, and the remaining 57 bytes of the field must be blanks,
  // not leftover "z".
  EXPECT_EQ(bytes.substr(105, 57), std::string(57, ' '));
  EXPECT_EQ(bytes.substr(162), "TAIL");

  // The resident viewer creates an empty file when it finds none.
  dir.write("YAKKA.RSN", "");
  // The file exists, so this takes the write-in-place branch, which must grow it from 0 to 162
  // bytes.
  WriteReasonFile(files, dir.file("YAKKA.RSN"), now, caller, "x");
  EXPECT_EQ(dir.read("YAKKA.RSN").size(), 162u);
}

// A link at YAKKA.RSN is followed when this user or the directory's owner
// made it, and refused, with nothing written anywhere, when someone else did.
TEST(ReasonFileTest, LinksOfTheSysopAreFollowedAndOthersRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give links other owners";
  // Any id other than root's will do; chown does not need an account to exist for it.
  constexpr uid_t kOther = 54321;
  struct Case {
    const char* name;
    uid_t link_owner;
    uid_t directory_owner;
    bool target_exists;
    bool followed;
  } cases[] = {
      {"own link to a file", 0, 0, true, true},
      {"own link to nothing yet", 0, 0, false, true},
      {"another user's link", kOther, 0, true, false},
      {"another user's dangling link", kOther, 0, false, false},
      {"the directory owner's link", kOther, kOther, true, true},
  };
  CallerInfo caller;
  caller.full_name = "Joe Caller";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, so no link, owner or target carries over from the one
    // before.
    test::TempDir dir;
    Files files{PathResolver(Environment{})};
    std::filesystem::create_directories(dir.file("ra"));
    if (c.target_exists) dir.write("kept.rsn", "precious");
    ASSERT_EQ(symlink(dir.file("kept.rsn").c_str(), dir.file("ra/YAKKA.RSN").c_str()), 0);
    // lchown changes the link itself; chown would go through it to kept.rsn, and fail in the cases
    // where that does not exist. A group of -1 leaves the group as it is.
    ASSERT_EQ(lchown(dir.file("ra/YAKKA.RSN").c_str(), c.link_owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(dir.file("ra").c_str(), c.directory_owner, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(WriteReasonFile(files, dir.file("ra/YAKKA.RSN"), At(2026, 1, 2, 3, 4), caller, "hi"), c.followed);
    // Followed or refused, the link must survive: renaming a new file onto its path would have put
    // a plain file there and left the target untouched.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("ra/YAKKA.RSN")));
    if (c.followed) {
      EXPECT_EQ(dir.read("kept.rsn").substr(82, 20), " Reason for chat: hi");
    } else {
      // A refused link must neither change its target nor, when it dangles, create one.
      EXPECT_EQ(dir.exists("kept.rsn") ? dir.read("kept.rsn") : "", c.target_exists ? "precious" : "");
    }
  }
}

// A disk full at the first creation leaves no YAKKA.RSN at all (and no
// scratch file), not an empty one.
TEST(ReasonFileTest, NewFileIsWholeOrNotThere) {
  test::TempDir dir;
  test::FaultyFileSystem faulty;
  Files files{PathResolver(Environment{}), faulty};
  // The first write reports ENOSPC, which has to reach the test as a FileError with the number
  // kDiskFull.
  faulty.fail_write(1, ENOSPC);
  try {
    WriteReasonFile(files, dir.file("YAKKA.RSN"), At(2026, 1, 2, 3, 4), CallerInfo{}, "full");
    ADD_FAILURE() << "written";
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), error_number::kDiskFull);
  }
  // An empty directory rules out both a partial YAKKA.RSN and a scratch file left behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace yakka
