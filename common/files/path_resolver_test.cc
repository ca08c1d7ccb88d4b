#include "common/files/path_resolver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

// A scratch tree laid out as a host BBS keeps it: upper-case DOS names.
class PathResolverTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeScratchDirectory("yakka-resolver");
    fs::create_directories(root_ + "/Sys/MSGBASE");
    Touch("Sys/CONFIG.RA");
    Touch("Sys/MSGBASE/MSGHDR.BBS");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Touch(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }
  PathResolver Resolver() const { return PathResolver(Environment{{"YAKKA_DRIVE_C=" + root_}}); }

  std::string root_;
};

TEST_F(PathResolverTest, FindsDosNamesWhateverTheirCaseAndSeparators) {
  // Runs of separators vanish because empty parts are dropped. Once NOPE is not found, config.ra
  // below it is kept as given without another lookup.
  PathResolver r = Resolver();
  struct Case {
    std::string name, path;
  } cases[] = {
      {root_ + "/Sys/CONFIG.RA", root_ + "/Sys/CONFIG.RA"},
      {root_ + "/sys/config.ra", root_ + "/Sys/CONFIG.RA"},
      {root_ + "\\SYS\\Config.Ra", root_ + "/Sys/CONFIG.RA"},
      {root_ + "//sys\\\\msgbase/msghdr.bbs", root_ + "/Sys/MSGBASE/MSGHDR.BBS"},
      {"C:\\SYS\\CONFIG.RA", root_ + "/Sys/CONFIG.RA"},
      {"c:\\sys\\msgbase\\MsgHdr.Bbs", root_ + "/Sys/MSGBASE/MSGHDR.BBS"},
      {"C:/sys/", root_ + "/Sys/"},
      {"C:", root_},
      {"C:SYS\\CONFIG.RA", root_ + "/Sys/CONFIG.RA"},
      // A new file keeps its name; the directories above it are still found.
      {"C:\\SYS\\YAKKA.Log", root_ + "/Sys/YAKKA.Log"},
      {"C:\\NOPE\\config.ra", root_ + "/NOPE/config.ra"},
      // "." and ".." keep their meaning and are never matched as names.
      {"C:\\SYS\\..\\sys\\.\\CONFIG.RA", root_ + "/Sys/../Sys/./CONFIG.RA"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.resolve(c.name), c.path) << c.name;
}

TEST_F(PathResolverTest, UnmappedDriveIsTheRootDirectory) {
  PathResolver r(Environment{{"YAKKA_DRIVE_D=/elsewhere"}});
  // Q has no variable, so its root is "/" and the absolute path after the colon is searched from
  // there.
  EXPECT_EQ(r.resolve("Q:" + root_ + "\\SYS\\CONFIG.RA"), root_ + "/Sys/CONFIG.RA");
  EXPECT_EQ(r.resolve("c:\\"), "/");
  // /elsewhere need not exist: a drive's root is taken as it stands, and X is kept because nothing
  // can be listed there.
  EXPECT_EQ(r.resolve("d:\\X"), "/elsewhere/X");
  // Only the upper-case variable name counts.
  PathResolver lower(Environment{{"YAKKA_DRIVE_c=" + root_}});
  EXPECT_EQ(lower.resolve("C:\\TMP"), "/tmp");
}

TEST_F(PathResolverTest, SeveralCaseVariantsGiveTheFirstInByteOrder) {
  Touch("Sys/song.txt");
  Touch("Sys/SONG.txt");
  Touch("Sys/Song.TXT");
  PathResolver r = Resolver();
  // No entry is spelled SONG.TXT, so all three match. Upper-case letters sort before lower-case
  // ones, which puts SONG.txt before Song.TXT and song.txt.
  EXPECT_EQ(r.resolve("C:\\SYS\\SONG.TXT"), root_ + "/Sys/SONG.txt");
  EXPECT_EQ(r.resolve("C:\\SYS\\song.txt"), root_ + "/Sys/song.txt");  // exact name wins
}

TEST_F(PathResolverTest, RelativeNamesAreFoundInTheCurrentDirectory) {
  std::string saved = fs::current_path();
  // The current directory belongs to the whole process, so it is put back at the end, before
  // TearDown removes the tree.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  PathResolver r = Resolver();
  EXPECT_EQ(r.resolve("sys\\config.ra"), "Sys/CONFIG.RA");
  EXPECT_EQ(r.resolve("EXITINFO.BBS"), "EXITINFO.BBS");
  EXPECT_FALSE(r.directory_missing("EXITINFO.BBS"));
  EXPECT_TRUE(r.directory_missing("nodir\\EXITINFO.BBS"));
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST_F(PathResolverTest, DirectoryMissingTellsAMissingPathFromAMissingFile) {
  PathResolver r = Resolver();
  EXPECT_FALSE(r.directory_missing("C:\\SYS\\NOFILE.TXT"));
  EXPECT_FALSE(r.directory_missing("c:\\sys\\msgbase\\new.bbs"));
  EXPECT_TRUE(r.directory_missing("C:\\NOPE\\NOFILE.TXT"));
  // CONFIG.RA exists but is a file, so the directory check fails on its type, not on its absence.
  EXPECT_TRUE(r.directory_missing("C:\\SYS\\CONFIG.RA\\UNDER.A.FILE"));
  EXPECT_FALSE(r.directory_missing("/"));
}

}  // namespace
}  // namespace yakka
