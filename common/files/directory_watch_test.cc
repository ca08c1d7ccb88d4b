#include "common/files/directory_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

// The names changed once `act` has run, as the watch's descriptor tells them.
std::set<std::string> NamesAfter(DirectoryWatch& watch, const std::function<void()>& act) {
  act();
  std::set<std::string> names;
  // The kernel queues a change in the call that makes it: what is not
  // readable at once never comes.
  pollfd p{watch.fd(), POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return names;
  for (const DirectoryWatch::Change& c : watch.take()) names.insert(c.name.empty() ? "(directory)" : c.name);
  return names;
}

TEST(DirectoryWatchTest, WritesAndNamesComingAndGoingAreToldAndReadingIsNot) {
  test::TempDir dir;
  dir.write("MSGINFO.BBS", "x");
  DirectoryWatch watch;
  ASSERT_TRUE(watch.add(dir.path()));
  ASSERT_TRUE(watch.add(dir.path()));  // twice is once
  const struct {
    const char* what;
    std::function<void()> act;
    std::set<std::string> names;
  } cases[] = {
      {"created", [&] { dir.write("node-3.sock", ""); }, {"node-3.sock"}},
      {"written", [&] { dir.write("MSGINFO.BBS", "more"); }, {"MSGINFO.BBS"}},
      {"moved in", [&] { dir.write("t.tmp", "x"); fs::rename(dir.file("t.tmp"), dir.file("MSGHDR.BBS")); },
       {"t.tmp", "MSGHDR.BBS"}},
      {"removed", [&] { fs::remove(dir.file("node-3.sock")); }, {"node-3.sock"}},
      // A reader, and a lock taken on a file opened for writing, change nothing.
      {"read and locked",
       [&] {
         (void)dir.read("MSGINFO.BBS");
         const int fd = ::open(dir.file("MSGINFO.BBS").c_str(), O_RDWR | O_CLOEXEC);
         ::flock(fd, LOCK_EX);
         ::close(fd);
       },
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesAfter(watch, c.act), c.names) << c.what;
}

TEST(DirectoryWatchTest, ADirectoryThatGoesIsToldAndCanBeWatchedAgain) {
  test::TempDir dir;
  const std::string run = dir.file("run");
  fs::create_directory(run);
  DirectoryWatch watch;
  std::string error;
  EXPECT_FALSE(watch.add(dir.file("missing"), &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  ASSERT_TRUE(watch.add(run));
  EXPECT_TRUE(NamesAfter(watch, [&] { fs::remove(run); }).count("(directory)"));
  EXPECT_FALSE(watch.watching(run));
  fs::create_directory(run);
  ASSERT_TRUE(watch.add(run));
  EXPECT_EQ(NamesAfter(watch, [&] { dir.write("run/node-1.sock", ""); }), std::set<std::string>{"node-1.sock"});
}

}  // namespace
}  // namespace yakka
