// The pieces of yakkamsg that shape text: lines, the mail date, the mbox
// and the command line.
#include <gtest/gtest.h>

#include "messages/command_line.h"
#include "messages/mbox_export.h"
#include "messages/message_lines.h"

namespace yakka {
namespace {

TEST(MessageLinesTest, LineEndsTabsAndWrapping) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\rthree\nfour", 0, {"one", "two", "three", "four"}},
      {"a\r\n\r\n--- YAKKA V3.10\r\n", 0, {"a", "", "--- YAKKA V3.10"}},
      {"", 0, {}},
      {"x\ty", 0, {"x       y"}},
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MessageLines(c.text, c.width), c.lines);
  }
}

TEST(MboxTest, MailDateFromTheHeadersFields) {
  EXPECT_EQ(MailDate("03-05-91", "14:07"), "Tue, 5 Mar 1991 14:07:00 -0000");
  EXPECT_EQ(MailDate("12-21-26", "00:00"), "Mon, 21 Dec 2026 00:00:00 -0000");
  EXPECT_EQ(MailDate("02-29-24", "12:00"), "Thu, 29 Feb 2024 12:00:00 -0000");
  for (const char* bad : {"02-30-24", "13-01-20", "ab-cd-ef", "1-1-20", ""}) EXPECT_EQ(MailDate(bad, "12:00"), "") << bad;
  EXPECT_EQ(MailDate("01-01-20", "24:00"), "");
}

TEST(MboxTest, FromLinesQuotedAndNamesEncoded) {
  BaseMessage m;
  m.header.number = 9;
  m.header.from = "J\x81rgen";
  m.header.to = "Sysop";
  m.header.subject = "Hi";
  m.header.date = "03-05-91";
  m.header.time = "14:07";
  const std::string mbox = MboxMessage(m, "From here\r\n>From there\r\nok\r\n");
  EXPECT_EQ(mbox.substr(0, mbox.find('\n')), "From J_rgen Tue Mar  5 14:07:00 1991");
  EXPECT_NE(mbox.find("\nFrom: =?UTF-8?B?SsO8cmdlbg==?= <J_rgen@yakka.invalid>\n"), std::string::npos);
  EXPECT_NE(mbox.find("\nSubject: Hi\n"), std::string::npos);
  EXPECT_NE(mbox.find("\n\n>From here\n>>From there\nok\n\n"), std::string::npos);
}

TEST(MboxTest, FromAddressIsMadeFromTheName) {
  const struct {
    std::string name, from;
  } cases[] = {
      {"Anna Caller", "Anna Caller <Anna.Caller@yakka.invalid>"},
      {" J. R.  Bob ", "\" J. R.  Bob \" <J.R.Bob@yakka.invalid>"},
      {"Sysop \"Joe\" <x@y>", "\"Sysop \\\"Joe\\\" <x@y>\" <Sysop._Joe_._x_y_@yakka.invalid>"},
      {"", "<YAKKA@yakka.invalid>"},
  };
  for (const auto& c : cases) {
    BaseMessage m;
    m.header.from = c.name;
    const std::string mbox = MboxMessage(m, "");
    EXPECT_NE(mbox.find("\nFrom: " + c.from + "\n"), std::string::npos) << mbox;
  }
}

TEST(MessagesCommandLineTest, CommandsAndTheirErrors) {
  std::string error;
  auto parse = [&](std::vector<std::string> args) { return ParseMessagesCommandLine(args, &error); };
  EXPECT_EQ(parse({})->action, MessagesAction::kList);
  const auto listed = parse({"--new", "--board", "2", "--to", "Sysop Name"});
  EXPECT_TRUE(listed->only_new);
  EXPECT_EQ(listed->board, 2);
  EXPECT_EQ(listed->to, "Sysop Name");
  const auto read = parse({"read", "12"});
  EXPECT_EQ(read->action, MessagesAction::kRead);
  EXPECT_EQ(read->number, 12);
  EXPECT_EQ(parse({"--history", "--days", "7"})->days, 7);
  const auto range = parse({"--history", "--since", "2024-02-29", "--until", "2024-03-31"});
  EXPECT_EQ(range->since, (CivilDate{2024, 2, 29}));
  EXPECT_EQ(range->until, (CivilDate{2024, 3, 31}));
  // Every option with a value takes it after an equals sign too.
  const auto joined = parse({"--history", "--since=2024-02-29", "--until=2024-03-31", "--days=7", "--log=L.LOG",
                             "--base=/b", "--board=3", "--to=Sysop"});
  ASSERT_TRUE(joined) << error;
  EXPECT_EQ(joined->since, (CivilDate{2024, 2, 29}));
  EXPECT_EQ(joined->until, (CivilDate{2024, 3, 31}));
  EXPECT_EQ(joined->days, 7);
  EXPECT_EQ(joined->log_file, "L.LOG");
  EXPECT_EQ(joined->base_directory, "/b");
  EXPECT_EQ(joined->board, 3);
  EXPECT_EQ(joined->to, "Sysop");
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"read"}, {"read", "x"}, {"delete", "0"}, {"mark", "40000"},
                                             {"--board", "256"}, {"list", "export"}, {"--frob"}, {"show"},
                                             {"--to"}, {"--history", "--since", "2023-02-29"},
                                             {"--history", "--until", "31.03.2024"},
                                             {"--history", "--since", "2024-04-01", "--until", "2024-03-31"}}) {
    EXPECT_FALSE(parse(bad)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace yakka
