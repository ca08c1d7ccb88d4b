#include "common/files/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/files/files.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The umask of the test, put back afterwards.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

class PrivateFilesTest : public ::testing::Test {
 protected:
  PrivateFilesTest() : files_(PathResolver(Environment{})) { files_.set_new_files(Files::NewFiles::kPrivate); }

  // Every way Files makes a file, each making "NAME" in `dir`.
  struct Maker {
    const char* what;
    std::function<void(const Files&, const std::string&)> make;
  };
  static std::vector<Maker> Makers() {
    return {
        {"append", [](const Files& f, const std::string& p) { f.append(p, "x"); }},
        {"append_line", [](const Files& f, const std::string& p) { f.append_line(p, "x", "\r\n"); }},
        {"write_all", [](const Files& f, const std::string& p) { f.write_all(p, "x", Files::Links::kRefuse); }},
        {"replace", [](const Files& f, const std::string& p) { f.replace(p, "x"); }},
        {"create_new", [](const Files& f, const std::string& p) { f.create_new(p, "x"); }},
        {"lock", [](const Files& f, const std::string& p) { f.lock(p, 100); }},
        {"appending file",
         [](const Files& f, const std::string& p) {
           AppendingFile file(f, p);
           file.append("x");
           file.flush();
         }},
    };
  }

  test::TempDir dir_;
  Files files_;
};

TEST_F(PrivateFilesTest, NewFilesAreClosedToOthersWhateverTheUmask) {
  const std::string shared = dir_.file("shared");
  ASSERT_TRUE(std::filesystem::create_directory(shared));
  // The directory keeps this user's group, which it may then give files.
  ASSERT_EQ(chmod(shared.c_str(), 02770), 0);
  const struct {
    mode_t umask;
    const char* directory;
    mode_t mode;
  } cases[] = {
      {022, "", 0600},        {0, "", 0600},         {077, "", 0600},
      {022, "shared", 0660},  {077, "shared", 0660}, {0, "shared", 0660},
  };
  for (const auto& c : cases) {
    const Umask mask(c.umask);
    const std::string dir = *c.directory ? dir_.file(c.directory) : dir_.path();
    for (const Maker& maker : Makers()) {
      const std::string path = dir + "/NEW-" + maker.what;
      std::filesystem::remove(path);
      maker.make(files_, path);
      EXPECT_EQ(ModeOf(path), c.mode) << maker.what << " in " << dir << " under umask 0" << std::oct << c.umask;
    }
  }
}

TEST_F(PrivateFilesTest, FilesThatExistKeepTheirModesAndSharedFilesTakeTheUmask) {
  const Umask mask(022);
  for (const Maker& maker : Makers()) {
    const std::string path = dir_.file("OLD-" + std::string(maker.what));
    dir_.write("OLD-" + std::string(maker.what), "old\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    maker.make(files_, path);
    EXPECT_EQ(ModeOf(path), 0644u) << maker.what;
  }
  Files shared_files{PathResolver(Environment{})};
  for (const Maker& maker : Makers()) {
    const std::string path = dir_.file("SHARED-" + std::string(maker.what));
    maker.make(shared_files, path);
    EXPECT_EQ(ModeOf(path), 0644u) << maker.what;
  }
}

// A log the sysop linked to a file still to be made is made there, private.
TEST_F(PrivateFilesTest, ALinkToAFileStillToBeMadeIsFollowed) {
  const Umask mask(022);
  ASSERT_EQ(symlink(dir_.file("elsewhere.log").c_str(), dir_.file("YAKKA.LOG").c_str()), 0);
  files_.append(dir_.file("YAKKA.LOG"), "line\r\n");
  EXPECT_EQ(dir_.read("elsewhere.log"), "line\r\n");
  EXPECT_EQ(ModeOf(dir_.file("elsewhere.log")) & 077, 0u);
}

TEST_F(PrivateFilesTest, ReadableByOthersNamesOnlyFilesOpenToAnyone) {
  dir_.write("open", "x");
  dir_.write("group", "x");
  ASSERT_EQ(chmod(dir_.file("open").c_str(), 0604), 0);
  ASSERT_EQ(chmod(dir_.file("group").c_str(), 0660), 0);
  EXPECT_EQ(ReadableByOthers({dir_.file("open"), dir_.file("group"), dir_.file("missing"), dir_.path()}),
            std::vector<std::string>{dir_.file("open")});
}

}  // namespace
}  // namespace yakka
