#include "door/chat/fkey_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/console/command_runner.h"
#include "door/output/terminal_test_fakes.h"

namespace yakka {
namespace {

using Words = FkeyCommand::Words;

class FkeyCommandTest : public ::testing::Test {
 protected:
  FkeyCommandTest() {
    state_.run.ansi = true;
    state_.run.baud = 2400;
    state_.run.port = 2;
    state_.bbs.sysop_name = "Joe Sysop";
    state_.caller.full_name = "Anna Caller";
    state_.caller.minutes_used = 20;
    state_.caller.time_total = 60;
  }

  // The arguments /bin/sh gives printf, one a line, for the sysop's
  // `text` in front of which the test puts the program.
  std::vector<std::string> Arguments(const FkeyCommand& command) {
    test::FakeConsole console;
    const std::string out = dir_.file("args");
    const FkeyCommand::ShellLine line = command.shell_line();
    RunCommand(console, "printf '%s\\n' " + line.script + " >" + out, line.arguments);
    std::vector<std::string> args;
    const std::string text = dir_.read("args");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      args.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }

  DoorState state_;
  test::ScratchDir dir_;
};

TEST_F(FkeyCommandTest, CodesInEitherCaseFirstOccurrenceOnly) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"door.sh *U *T", "door.sh Anna Caller 40"},
      {"door.sh *u *t", "door.sh Anna Caller 40"},
      {"x *A *b *P", "x 1 2400 2"},
      {"x *s", "x Joe Sysop"},
      {"x *U and *U", "x Anna Caller and *U"},
      {"x*Ty", "x40y"},
      {"*V *X **", "*V *X **"},
      {"x *", "x *"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FkeyCommandFor(c.text, state_).logged_text(), c.expected) << c.text;
  }
  state_.run.ansi = false;
  EXPECT_EQ(FkeyCommandFor("*A", state_).logged_text(), "0");
}

TEST_F(FkeyCommandTest, ValuesAreNeverTakenForCodes) {
  state_.caller.full_name = "Ann *V *T";
  FkeyCommand command = FkeyCommandFor("x *U *T", state_);
  EXPECT_FALSE(command.contains('V'));
  EXPECT_FALSE(command.put('V', "answer", Words::kWhole));
  EXPECT_EQ(command.logged_text(), "x Ann *V *T 40");
}

TEST_F(FkeyCommandTest, AnswerPutInForTheFirstV) {
  FkeyCommand command = FkeyCommandFor("x *v *V", state_);
  EXPECT_TRUE(command.contains('V'));
  EXPECT_TRUE(command.put('V', "two words", Words::kAtBlanks));
  EXPECT_EQ(command.logged_text(), "x two words *V");
}

TEST_F(FkeyCommandTest, NamesAndAnswersSpanWords) {
  FkeyCommand command = FkeyCommandFor("*U *T *S *V", state_);
  command.put('V', "two  words", Words::kAtBlanks);
  EXPECT_EQ(Arguments(command),
            (std::vector<std::string>{"Anna", "Caller", "40", "Joe", "Sysop", "two", "words"}));
}

// The log line is the command as it was run, values and all, unquoted.
TEST_F(FkeyCommandTest, LoggedTextIsTheCommandWithTheValuesAsTheyAre) {
  state_.caller.full_name = "Anna O'Brien";
  FkeyCommand command = FkeyCommandFor("tell.sh *U \"*T\" '*S' *V", state_);
  command.put('V', "a \"b\" $c", Words::kAtBlanks);
  EXPECT_EQ(command.logged_text(), "tell.sh Anna O'Brien \"40\" 'Joe Sysop' a \"b\" $c");
}

// Codes the door leaves in the text are the program's words as written,
// however many files in the directory they would match as patterns; the
// sysop's own patterns still match.
TEST_F(FkeyCommandTest, CodesLeftAsWrittenAreNeverPatterns) {
  for (const char* file : {"MAIN.MNU", "notes.csv", "REPORT", "x.txt"}) dir_.write(file, "");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  FkeyCommand command = FkeyCommandFor("*U *U *v *T*T \\*T \"*U\" *.txt", state_);
  const std::vector<std::string> args = Arguments(command);
  std::filesystem::current_path(before);
  EXPECT_EQ(args, (std::vector<std::string>{"Anna", "Caller", "*U", "*v", "40*T", "*T", "*U", "x.txt"}));
  EXPECT_EQ(command.logged_text(), "Anna Caller *U *v 40*T \\*T \"*U\" *.txt");
}

std::vector<std::string> BlankSeparated(const std::string& value) {
  std::vector<std::string> words;
  for (size_t at = 0; at <= value.size();) {
    size_t end = value.find(' ', at);
    if (end == std::string::npos) end = value.size();
    if (end > at) words.push_back(value.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A caller names themselves, or answers *V, so as to run a command of their
// own: whatever the quoting around the code, however deep inside command
// substitutions, it stays data and arrives whole.
TEST_F(FkeyCommandTest, HostileNamesAndAnswersRunNothing) {
  const std::string mark = dir_.file("MARK");
  const std::string hostile[] = {
      "x;touch " + mark,
      "$(touch " + mark + ")",
      "$(touch${IFS}" + mark + ")",
      "`touch " + mark + "`",
      "'; touch " + mark + "; '",
      "\"; touch " + mark + "; \"",
      "\"$(touch " + mark + ")\"",
      "')\"$(touch " + mark + ")\"('",
      "a|touch " + mark,
      "a&&touch " + mark + "&",
      "\\'$(touch " + mark + ")\\",
      "}$(touch " + mark + "){",
      "a\nb\ttouch " + mark,
      "~ #x >" + mark,
      "PATH=x",
  };
  // What printf gets for a value.
  enum class Arrives { kWords, kWhole, kBracketed, kAfterIts, kUnchecked };
  const struct {
    const char* text;  // with CODE for *U or *V
    Arrives arrives;
  } texts[] = {
      {"CODE", Arrives::kWords},
      {"\"[CODE]\"", Arrives::kBracketed},
      {"'[CODE]'", Arrives::kBracketed},
      {"\\CODE", Arrives::kWords},
      {"\"it's CODE\"", Arrives::kAfterIts},
      {"\"$(printf %s \"CODE\")\"", Arrives::kWhole},
      {"\"`printf %s \"CODE\"`\"", Arrives::kWhole},
      {"`printf '%s\\n' \"CODE\"`x", Arrives::kUnchecked},  // the shell splits the output again
      {"$(printf %s 'CODE')", Arrives::kUnchecked},
      {"\"$(printf %s \"$(printf %s 'CODE')\")\"", Arrives::kWhole},
      // echo makes its own of backslashes: only that nothing runs counts.
      {"\"$(echo \"CODE\")\"", Arrives::kUnchecked},
      {"\"`echo CODE`\"", Arrives::kUnchecked},
      {"`echo \"CODE\"`", Arrives::kUnchecked},
      {"\"${UNSET:-CODE}\"", Arrives::kWhole},
      // A second level the sysop makes safe by handing the values on as
      // arguments, not as text.
      {"\"$(sh -c 'printf %s \"$1\"' sh \"CODE\")\"", Arrives::kWhole},
  };
  for (const auto& t : texts) {
    for (const std::string& value : hostile) {
      for (const char* code : {"*U", "*V"}) {
        std::string text = t.text;
        text.replace(text.find("CODE"), 4, code);
        SCOPED_TRACE(text + " with " + value);
        state_.caller.full_name = value;
        FkeyCommand command = FkeyCommandFor(text, state_);
        state_.caller.full_name = "Anna Caller";
        if (code[1] == 'V') {
          ASSERT_TRUE(command.put('V', value, Words::kAtBlanks));
        }
        const std::vector<std::string> args = Arguments(command);
        std::vector<std::string> expected;
        switch (t.arrives) {
          case Arrives::kWords:
            expected = BlankSeparated(value);
            break;
          case Arrives::kWhole: expected = {value}; break;
          case Arrives::kBracketed: expected = {"[" + value + "]"}; break;
          case Arrives::kAfterIts: expected = {"it's " + value}; break;
          case Arrives::kUnchecked: break;
        }
        // printf gives an argument with a line break on two lines.
        if (t.arrives != Arrives::kUnchecked && value.find('\n') == std::string::npos) {
          EXPECT_EQ(args, expected) << command.shell_line().script;
        }
        EXPECT_FALSE(std::filesystem::exists(mark)) << command.shell_line().script;
      }
    }
  }
}

TEST_F(FkeyCommandTest, ValuesInsideTheSysopsQuotesStayThere) {
  state_.caller.full_name = "O'Brien \"Bob\" $HOME";
  FkeyCommand command = FkeyCommandFor("\"<*U>\" '<*S>' \\*T", state_);
  EXPECT_EQ(Arguments(command),
            (std::vector<std::string>{"<O'Brien \"Bob\" $HOME>", "<Joe Sysop>", "40"}));
}

}  // namespace
}  // namespace yakka
