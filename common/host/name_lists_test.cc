/*
 * Checks the comparison of one line with a name, then the search through a real file in a
 * temporary directory.
 */
#include "common/host/name_lists.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

TEST(NameListsTest, LineMatchTable) {
  struct Case {
    const char* line;
    bool matches;
  } cases[] = {
      {"Joe Caller", true},
      {"  joe caller  ", true},
      {"JOE CALLER", true},
      {"Joe  Caller", false},  // two blanks inside
      {"Joe Caller;", false},  // no comment syntax
      {"Joe*", false},         // no wildcards
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameLineMatches(c.line, "Joe Caller"), c.matches) << c.line;
}

TEST(NameListsTest, FileListsAnyLineAndMissingFileIsEmpty) {
  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  // Asked before the file is written, so this is the missing-file case.
  EXPECT_FALSE(NameListed(files, dir.file("YAKKA.IGN"), "Joe Caller"));
  // The empty line must not end the search, and "Last One" has no line end, so the final line must
  // count without one.
  dir.write("YAKKA.IGN", "Ann Other\r\n\r\n  joe CALLER\r\nLast One");
  EXPECT_TRUE(NameListed(files, dir.file("YAKKA.IGN"), "Joe Caller"));
  EXPECT_TRUE(NameListed(files, dir.file("YAKKA.IGN"), "last one"));
  EXPECT_FALSE(NameListed(files, dir.file("YAKKA.IGN"), "Nobody"));
}

}  // namespace
}  // namespace yakka
