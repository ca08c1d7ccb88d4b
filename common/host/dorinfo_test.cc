/*
 * Checks reading and writing of the drop file, and the small page status file beside it. Dorinfo
 * supplies lines in which just the port and speed vary, for DecodeDorinfo to read or reject. The
 * last test writes a full file with EncodeDorinfo and reads it back through Files.
 */
#include "common/host/dorinfo.h"

#include <gtest/gtest.h>

#include "common/host/host_error.h"
#include "common/host/pagestat.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

std::vector<std::string> Dorinfo(const std::string& port_line, const std::string& baud_line) {
  return {"YAKKA BBS", "JOE", "SYSOP", port_line, baud_line, "0", "ANNA", "CALLER"};
}

TEST(DorinfoTest, PortAndBaud) {
  const struct {
    const char* port_line;
    const char* baud_line;
    int port;
    int32_t baud;
  } cases[] = {
      {"COM2", "2400 BAUD,N,8,1", 2, 2400},
      {"  com1  ", "  38400 baud  ", 1, 38400},
      {"COM1", "0 BAUD", 1, 0},
      {"COM1", "19200", 1, 0},  // no " BAUD": local mode
      {"COM10", "115200 BAUD", 0, 115200},  // only the last character counts
      {"COMX", "0", 0, 0},
  };
  // COM10 gives port 0 because its last character is "0", and COMX gives 0 because "X" is no
  // digit.
  for (const auto& c : cases) {
    const DorinfoLine d = DecodeDorinfo(Dorinfo(c.port_line, c.baud_line));
    EXPECT_EQ(d.port, c.port) << c.port_line;
    EXPECT_EQ(d.baud, c.baud) << c.baud_line;
  }
}

TEST(DorinfoTest, DamagedFiles) {
  for (size_t lines = 0; lines < 5; ++lines) {
    std::vector<std::string> cut = Dorinfo("COM1", "2400 BAUD");
    // Cuts the list to 0 to 4 lines, all too few to reach the speed line.
    cut.resize(lines);
    try {
      DecodeDorinfo(cut);
      ADD_FAILURE() << lines << " lines taken";
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), 62);
    }
  }
  // A speed line that is no number is no local mode either.
  for (const char* speed : {"BAUD 2400", " BAUD", "", "LOCAL", "FAST 2400 BAUD"}) {
    try {
      DecodeDorinfo(Dorinfo("COM1", speed));
      ADD_FAILURE() << speed << " taken";
    } catch (const HostError& e) {
      EXPECT_EQ(e.number(), 62) << speed;
    }
  }
  // The first three lines are skipped, so empty ones do no harm, and five lines are enough.
  EXPECT_EQ(DecodeDorinfo({"", "", "", "COM1", "2400 BAUD"}).baud, 2400);
  // The speed must fit a signed 32-bit number; a larger one is an error, not a wrapped value.
  EXPECT_THROW(DecodeDorinfo(Dorinfo("COM1", "99999999999 BAUD")), HostError);
}

TEST(PageStatTest, FirstLineRounded) {
  EXPECT_EQ(DecodePageStat({"2"}), 2);
  EXPECT_EQ(DecodePageStat({" 2.6 ", "3"}), 3);
  EXPECT_EQ(DecodePageStat({"off"}), 0);
  EXPECT_EQ(DecodePageStat({}), 0);
  EXPECT_THROW(DecodePageStat({"40000"}), HostError);

  test::TempDir dir;
  Files files{PathResolver(Environment{})};
  // With no file there the answer is 1, unlike an empty list of lines, which decodes to 0.
  EXPECT_EQ(ReadPageStat(files, dir.file("PAGESTAT.RA")), 1);
  dir.write("PAGESTAT.RA", "3\r\n");
  EXPECT_EQ(ReadPageStat(files, dir.file("pagestat.ra")), 3);
}

TEST(DorinfoTest, WrittenFileHasTheBbsLayoutAndReadsBack) {
  DorinfoFields f;
  f.bbs_name = "YAKKA TEST BBS";
  f.sysop_name = "JOE SYSOP";
  f.port = 1;
  f.baud = 2400;
  f.caller_name = "Anna Caller";
  f.city = "LUND";
  f.ansi = true;
  f.security = 100;
  f.minutes_left = 60;
  // The fixture's text lacks the thirteenth line, so it is added here.
  EXPECT_EQ(EncodeDorinfo(f), test::BuildDorinfo(1, 2400) + "-1\r\n");

  // COM0 as BBS software writes it for telnet nodes, and a line end in a
  // value or an end-of-file byte, which must not move or hide the port and
  // the speed.
  f.port = 0;
  f.baud = 38400;
  f.bbs_name = "TWO\r\nLINES\x1a";
  test::TempDir dir;
  dir.write("DORINFO1.DEF", EncodeDorinfo(f));
  const Files files{PathResolver(Environment{})};
  const std::vector<std::string> lines = files.read_lines(dir.file("DORINFO1.DEF"));
  // CR, LF and the end-of-file byte each become a blank. Had the line end survived, there would be
  // 14 lines, with the port on the fifth.
  ASSERT_EQ(lines.size(), 13u);
  const DorinfoLine read = DecodeDorinfo(lines);
  EXPECT_EQ(read.port, 0);
  EXPECT_EQ(read.baud, 38400);
}

}  // namespace
}  // namespace yakka
