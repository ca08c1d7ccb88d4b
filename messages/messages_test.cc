// The pieces of yakkamsg that shape text: lines, the mail date, the mbox
// and the command line.
#include <gtest/gtest.h>

#include <cstring>

#include "common/msgbase/header_scan.h"
#include "common/msgbase/message_records.h"
#include "messages/command_line.h"
#include "messages/mbox_export.h"
#include "messages/message_lines.h"
#include "messages/message_list.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

// A CR LF pair, a lone CR and a lone LF each end one line. A final line end adds no empty line,
// while a blank line inside the text is kept. Width 0 means no wrapping, and a tab fills up to the
// next multiple of 8 columns.
TEST(MessageLinesTest, LineEndsTabsAndWrapping) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  };
  // At width 10, "the quick" takes 9 columns and "brown" no longer fits, so the line breaks at the
  // blank, which is dropped. A word wider than the line is cut: 12 letters at width 5 give 5, 5
  // and 2.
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

// The date field is month-day-year with a two-digit year, 91 giving 1991 and 24 giving 2024, and
// the weekday is worked out from it. Neither field names a time zone, which mail expresses as
// -0000.
TEST(MboxTest, MailDateFromTheHeadersFields) {
  EXPECT_EQ(MailDate("03-05-91", "14:07"), "Tue, 5 Mar 1991 14:07:00 -0000");
  EXPECT_EQ(MailDate("12-21-26", "00:00"), "Mon, 21 Dec 2026 00:00:00 -0000");
  EXPECT_EQ(MailDate("02-29-24", "12:00"), "Thu, 29 Feb 2024 12:00:00 -0000");
  // A day that does not exist or a field without two digits gives an empty string, so 02-30-24
  // does not slide on to March 1.
  for (const char* bad : {"02-30-24", "13-01-20", "ab-cd-ef", "1-1-20", ""}) EXPECT_EQ(MailDate(bad, "12:00"), "") << bad;
  EXPECT_EQ(MailDate("01-01-20", "24:00"), "");
}

TEST(MboxTest, FromLinesQuotedAndNamesEncoded) {
  BaseMessage m;
  m.header.number = 9;
  // Byte 0x81 is a u with umlaut in PC code page 437. The display name carries it as base64 of
  // UTF-8, while the separator line and the address get an underscore in its place.
  m.header.from = "J\x81rgen";
  m.header.to = "Sysop";
  m.header.subject = "Hi";
  m.header.date = "03-05-91";
  m.header.time = "14:07";
  const std::string mbox = MboxMessage(m, "From here\r\n>From there\r\nok\r\n");
  EXPECT_EQ(mbox.substr(0, mbox.find('\n')), "From J_rgen Tue Mar  5 14:07:00 1991");
  EXPECT_NE(mbox.find("\nFrom: =?UTF-8?B?SsO8cmdlbg==?= <J_rgen@yakka.invalid>\n"), std::string::npos);
  EXPECT_NE(mbox.find("\nSubject: Hi\n"), std::string::npos);
  // A body line starting with From, with or without a > before it, gains one more >. Unquoted, it
  // would read as the start of another message, and taking one > away restores the text.
  EXPECT_NE(mbox.find("\n\n>From here\n>>From there\nok\n\n"), std::string::npos);
}

// In the address a run of blanks and dots becomes one dot, with none at either end, and quotes,
// angle brackets and @ become underscores. A display name holding such characters or dots goes in
// quotes. An empty name leaves just an address.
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
  // Besides missing values and unknown words, these are values out of range: message 0, message
  // 40000 (an int16_t ends at 32767), board 256 (a byte ends at 255), a February 29 in a common
  // year, and a range whose start lies after its end.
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

// The listing as it is streamed: in number order whatever the record
// order, deleted ones and those the filter leaves out not shown, a damaged
// one marked, every problem before the heading.
TEST(MessageListTest, StreamedInNumberOrderWithTheProblemsFirst) {
  struct Posted {
    int16_t number;
    uint8_t attribute;
    uint8_t board;
    int16_t first_block;
  };
  struct Case {
    const char* name;
    std::vector<Posted> posted;
    MessageFilter filter;
    std::string listing;
    std::vector<std::string> problems;
  };
  auto Only = [](int board, bool only_new) {
    MessageFilter f;
    f.board = board;
    f.only_new = only_new;
    return f;
  };
  const std::string heading = "    # Board Date     Time  From                 To                   Subject\n";
  auto row = [](int number, int board, const char* from, const char* state) {
    char lead[16];
    snprintf(lead, sizeof lead, "%5d %5d ", number, board);
    std::string from_column = std::string(from) + std::string(20 - strlen(from), ' ');
    return lead + std::string("03-05-91 14:07 ") + from_column + " Sysop                Hi [" + state + "]\n";
  };
  // Attribute 1 marks a deleted message, which gets no row, and 16 a received one, which the
  // new-only filter drops. Two messages may share a number: both 3s are listed, in the order of
  // their records. When nothing is left, the heading still comes, followed by "(no messages)".
  const Case cases[] = {
      {"as written", {{1, 0, 1, 0}, {2, 1, 1, 0}, {3, 16, 2, 0}, {4, 0, 1, 9}}, {},
       heading + row(1, 1, "Caller 1", "new") + row(3, 2, "Caller 3", "received") + row(4, 1, "Caller 4", "damaged"),
       {"message 4: its text (blocks 9 to 9) lies past the end of MSGTXT.BBS (1 block)"}},
      {"out of order", {{5, 0, 1, 0}, {3, 0, 1, 0}, {9, 1, 1, 0}, {3, 0, 2, 0}, {1, 0, 1, 0}}, {},
       heading + row(1, 1, "Caller 1", "new") + row(3, 1, "Caller 3", "new") + row(3, 2, "Caller 3", "new") +
           row(5, 1, "Caller 5", "new"),
       {}},
      {"out of order, one board", {{5, 0, 1, 0}, {3, 0, 2, 0}, {1, 0, 2, 0}}, Only(2, false),
       heading + row(1, 2, "Caller 1", "new") + row(3, 2, "Caller 3", "new"), {}},
      {"none listed", {{1, 16, 1, 0}}, Only(0, true), heading + "(no messages)\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string headers;
    for (const Posted& p : c.posted) {
      MessageHeader h;
      h.number = p.number;
      h.first_block = p.first_block;
      h.block_count = 1;
      h.board = p.board;
      h.time = "14:07";
      h.date = "03-05-91";
      h.to = "Sysop";
      h.from = "Caller " + std::to_string(p.number);
      h.subject = "Hi";
      std::string record = EncodeHeader(h);
      // The attribute goes straight into byte 24 of the encoded record, so that a case can state
      // it as a plain number.
      record[24] = static_cast<char>(p.attribute);
      headers += record;
    }
    dir.write("MSGHDR.BBS", headers);
    // The text file has a single block, block 0, shared by all the messages; a first block of 9
    // therefore points past its end.
    dir.write("MSGTXT.BBS", EncodeTextRecord("Text\r\n"));
    const Files files{PathResolver(Environment{})};
    const MessageBaseFiles base(dir.path() + "/");
    std::string listing;
    std::vector<std::string> problems;
    StreamMessageList(
        files, base, MeasureBase(files, base), c.filter, [&](std::string_view text) { listing += text; },
        [&](std::string p) {
          // Both callbacks see the same listing, so it is still empty here only if no heading or
          // row has gone out yet.
          EXPECT_EQ(listing, "") << "a problem after the heading";
          problems.push_back(std::move(p));
        });
    EXPECT_EQ(listing, c.listing);
    EXPECT_EQ(problems, c.problems);
  }
}

}  // namespace
}  // namespace yakka
