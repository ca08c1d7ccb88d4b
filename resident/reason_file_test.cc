/*
 * Checks the viewer's reading of the reason file against real files in a temporary directory. The
 * first test runs the door's writer and the viewer's reader on the same path, so a change to the
 * record on one side alone shows up here. The others cover what the reader must leave untouched,
 * how names are matched, and how the system directory becomes an absolute path.
 */
#include "resident/reason_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/files/files.h"
#include "common/host/reason_file.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// Each line of the pop-up fills 80 columns. The text must not be longer than that, because the
// unsigned difference would wrap round.
std::string Pad(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The door writes the file the viewer reads: a new one, and over a longer
// one whose tail stays.
TEST(ReasonFileTest, WhatTheDoorWritesTheViewerShows) {
  test::TempDir dir;
  PathResolver resolver(Environment{});
  Files files{resolver};
  CallerInfo caller;
  caller.full_name = "Joe Caller";
  caller.city = "Perth";
  LocalTime now;
  now.year = 1991, now.month = 3, now.day = 5, now.hour = 21, now.minute = 14;
  const std::string path = dir.file(kReasonFileName);

  EXPECT_EQ(ReadReasonFile(resolver, dir.path() + "/").first, Pad(std::string(kNoReasonText)));
  WriteReasonFile(files, path, now, caller, "hi");
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad(" On 05-Mar-1991 at 21:14, Joe Caller from Perth yelled..."));
  EXPECT_EQ(lines.second, Pad(" Reason for chat: hi"));

  dir.write(kReasonFileName, std::string(200, 'z'));
  WriteReasonFile(files, path, now, caller, std::string(90, 'r'));
  lines = ReadReasonFile(resolver, dir.path() + "/");
  // The label takes 18 columns, which leaves 62 of the 90 letters in an 80-column line. The rest
  // of the old 200 bytes does not show.
  EXPECT_EQ(lines.second, " Reason for chat: " + std::string(62, 'r'));
}

// The viewer only reads: a missing file, or a link to one that does not
// exist (pointed at /etc/nologin it would lock every user out), is never
// created.
TEST(ReasonFileTest, MissingFileIsNotCreated) {
  test::TempDir dir;
  PathResolver resolver(Environment{});
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  EXPECT_FALSE(dir.exists("YAKKA.RSN"));

  // Opening a dangling link with leave to create would make its target, so the target is checked
  // as well.
  std::filesystem::create_symlink(dir.file("nologin"), dir.file("YAKKA.RSN"));
  lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
  EXPECT_FALSE(std::filesystem::exists(dir.file("nologin")));
}

TEST(ReasonFileTest, FileIsFoundInAnyCaseAndLeftAsItWas) {
  test::TempDir dir;
  std::string bytes = EncodeReasonRecord("first", "second") + "more of the file";
  dir.write("yakka.rsn", bytes);
  PathResolver resolver(Environment{});
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/");
  EXPECT_EQ(lines.first, Pad("first"));
  EXPECT_EQ(lines.second, Pad("second"));
  // On a file system that tells case apart, this shows that no second file appeared under the
  // upper-case name.
  EXPECT_FALSE(dir.exists("YAKKA.RSN"));
  EXPECT_EQ(dir.read("yakka.rsn"), bytes);
}

TEST(ReasonFileTest, MissingDirectoryGivesNoReason) {
  test::TempDir dir;
  PathResolver resolver(Environment{});
  ReasonLines lines = ReadReasonFile(resolver, dir.path() + "/not/there/");
  EXPECT_EQ(lines.first, Pad(" No reason for chat found..."));
}

TEST(ReasonFileTest, SystemDirectoryIsMadeAbsolute) {
  test::TempDir dir;
  mkdir(dir.file("RA").c_str(), 0755);
  // Drive C: stands for the temporary directory, where "ra" is matched to the existing RA.
  PathResolver resolver(Environment{{"YAKKA_DRIVE_C=" + dir.path()}});
  EXPECT_EQ(AbsoluteSystemDirectory(resolver, "C:\\ra\\"), dir.path() + "/RA/");
  EXPECT_EQ(AbsoluteSystemDirectory(resolver, dir.path() + "/RA/"), dir.path() + "/RA/");
  // An empty name means the current directory, which varies from run to run, so only the slashes
  // at both ends are checked.
  std::string relative = AbsoluteSystemDirectory(resolver, "");
  ASSERT_FALSE(relative.empty());
  EXPECT_EQ(relative.front(), '/');
  EXPECT_EQ(relative.back(), '/');
}

}  // namespace
}  // namespace yakka
