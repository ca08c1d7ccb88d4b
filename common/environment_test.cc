/*
 * Checks the environment copy against the live environ, and the lookup and the word joining
 * against hand-made input.
 */
#include "common/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace yakka {
namespace {

TEST(Environment, FromProcessKeepsTheOrderAndFindsByExactName) {
  setenv("YAKKA_ENV_TEST", "a=b c", 1);
  Environment env = Environment::FromProcess();
  size_t count = 0;
  for (char** p = environ; *p != nullptr; ++p) {
    // An assertion, because the next line would index past the end of a list shorter than environ.
    ASSERT_LT(count, env.strings.size());
    EXPECT_EQ(env.strings[count++], *p);
  }
  EXPECT_EQ(count, env.strings.size());
  EXPECT_EQ(env.get("YAKKA_ENV_TEST"), "a=b c");
  // The lookup takes neither a prefix of a set name nor, below, the same name in another letter
  // case.
  EXPECT_EQ(env.get("YAKKA_ENV"), std::nullopt);
  EXPECT_EQ(env.get("yakka_env_test"), std::nullopt);
  unsetenv("YAKKA_ENV_TEST");
}

TEST(Environment, GetTakesTheFirstOfTwoAndAllowsEmptyValues) {
  Environment env{{"X=1", "EMPTY=", "X=2", "NOEQUALS"}};
  EXPECT_EQ(env.get("X"), "1");
  EXPECT_EQ(env.get("EMPTY"), "");
  EXPECT_EQ(env.get("NOEQUALS"), std::nullopt);
  // No string here begins with '=', so the empty name matches nothing.
  EXPECT_EQ(env.get(""), std::nullopt);
}

TEST(CommandLineText, JoinsTheWordsAfterTheProgramName) {
  char prog[] = "yakka", f[] = "/F", a[] = "a b", b[] = "";
  char* none[] = {prog, nullptr};
  char* one[] = {prog, f, nullptr};
  char* three[] = {prog, f, a, b, nullptr};
  EXPECT_EQ(CommandLineText(1, none), "");
  EXPECT_EQ(CommandLineText(0, none), "");
  EXPECT_EQ(CommandLineText(2, one), "/F");
  // The empty last word still gets its blank, hence the one at the end.
  EXPECT_EQ(CommandLineText(4, three), "/F a b ");
}

}  // namespace
}  // namespace yakka
