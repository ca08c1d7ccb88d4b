/*
 * Checks the RA lookup with one table of environments and the directory expected from each.
 */
#include "common/files/system_directory.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

// The rows fix the choice of separator ("C:" gains a backslash, "bbs" a slash, "C:/RA/" stays as
// it is) and which RA wins when there are several.
TEST(FindSystemDirectory, Table) {
  struct Case {
    std::vector<std::string> env;
    std::string dir;
  } cases[] = {
      {{"RA=c:\\ra"}, "c:\\ra\\"},
      {{"RA = C:\\RA\\"}, "C:\\RA\\"},
      {{"RA=/srv/bbs"}, "/srv/bbs/"},
      {{"RA=/srv/bbs/"}, "/srv/bbs/"},
      {{"  ra  =   /Srv/Bbs  "}, "/Srv/Bbs/"},
      {{"RA=C:/RA/"}, "C:/RA/"},
      {{"RA=C:"}, "C:\\"},
      {{"RA=bbs"}, "bbs/"},
      {{"RAM=x"}, ""},
      {{"RAM=x", "RA=/y"}, "/y/"},
      {{"PATH=/bin", "RA=/first", "RA=/second"}, "/first/"},
      {{"XRA=/x"}, ""},
      {{"RA"}, ""},
      {{"RA="}, ""},
      {{"RA=   ", "RA=/later"}, "/later/"},
      {{"", "RA=/after/the/end"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The last string labels a failure; the empty environment has none, so back() must not be
    // called on it.
    EXPECT_EQ(FindSystemDirectory(Environment{c.env}), c.dir) << (c.env.empty() ? "" : c.env.back());
  }
}

}  // namespace
}  // namespace yakka
