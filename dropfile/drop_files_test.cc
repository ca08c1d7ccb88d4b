/*
 * Checks how the lines of a drop file become a DropInfo, and how faulty ones are refused with a
 * message naming file and line. Door32() and DoorSys() each build a complete, valid set of lines;
 * a test parses it as it stands or first changes single lines, so a different result comes from
 * that change. The lines are handed over in memory, with the path as a separate argument. ErrorOf
 * turns a refusal into its text, which lets one table compare many broken files with their
 * messages.
 */
#include "dropfile/drop_files.h"

#include <gtest/gtest.h>

namespace yakka {
namespace {

std::vector<std::string> Door32(int comm = 2, const std::string& handle = "5") {
  return {std::to_string(comm), handle, "38400", "Mystic 1.12", "17", "Anna Caller", "annac",
          "100", "45", "1", "3"};
}

// The 52 lines, those the hand-off uses filled in.
std::vector<std::string> DoorSys() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM2:";
  lines[1] = "19200";
  lines[3] = "4";
  lines[9] = "Anna Caller";
  lines[10] = "Lund";
  lines[11] = "046-123456";
  lines[12] = "046-654321";
  lines[14] = "110";
  lines[16] = "03/14/93";
  lines[18] = "45";
  lines[19] = "GR";
  lines[25] = "17";
  lines[30] = "999999";
  lines[34] = "Joe Sysop";
  lines[35] = "annac";
  lines[43] = "21:05";
  lines[44] = "20:17";
  return lines;
}

// Only a DropFileError is turned into text; another exception escapes and fails the test. A file
// that parses gives "(taken)", which matches none of the expected messages, so a fault that slips
// through is noticed.
std::string ErrorOf(const std::string& file, std::vector<std::string> lines) {
  try {
    ParseDropFile(file, std::move(lines));
  } catch (const DropFileError& e) {
    return e.what();
  }
  return "(taken)";
}

TEST(Door32Sys, EveryLineItsField) {
  const DropInfo d = ParseDropFile("/bbs/node3/door32.sys", Door32());
  EXPECT_EQ(d.comm, CommType::kTelnet);
  EXPECT_EQ(d.handle, 5);
  EXPECT_EQ(d.baud, 38400);
  EXPECT_EQ(d.bbs_name, "Mystic 1.12");
  EXPECT_EQ(d.user_record, 17);
  EXPECT_EQ(d.caller_name, "Anna Caller");
  EXPECT_EQ(d.alias, "annac");
  EXPECT_EQ(d.security, 100);
  EXPECT_EQ(d.minutes_left, 45);
  EXPECT_TRUE(d.ansi);
  EXPECT_EQ(d.node, 3);

  std::vector<std::string> ascii_alias_only = Door32(0);
  ascii_alias_only[5] = " ";
  ascii_alias_only[9] = "0";
  // The expected count is a minimum: twelve lines pass, ten would not.
  ascii_alias_only.push_back("a twelfth line some BBSes add");
  const DropInfo a = ParseDropFile("DOOR32.SYS", ascii_alias_only);
  EXPECT_EQ(a.caller_name, "annac");
  EXPECT_FALSE(a.ansi);
}

TEST(DoorSys, TheLinesUsed) {
  const DropInfo d = ParseDropFile("/bbs/DOOR.SYS", DoorSys());
  EXPECT_EQ(d.comm, CommType::kSerial);
  // DOOR.SYS yields a port number and no descriptor, so the handle stays -1 and PlanHandOff goes
  // by com_port.
  EXPECT_EQ(d.handle, -1);
  EXPECT_EQ(d.com_port, 2);
  EXPECT_EQ(d.baud, 19200);
  EXPECT_EQ(d.node, 4);
  EXPECT_EQ(d.caller_name, "Anna Caller");
  EXPECT_EQ(d.city, "Lund");
  EXPECT_EQ(d.home_phone, "046-123456");
  EXPECT_EQ(d.data_phone, "046-654321");
  EXPECT_EQ(d.security, 110);
  // The file has 03/14/93; the slashes must come out as the dashes of DropInfo's date form.
  EXPECT_EQ(d.last_date, "03-14-93");
  EXPECT_EQ(d.minutes_left, 45);
  EXPECT_TRUE(d.ansi);
  EXPECT_EQ(d.user_record, 17);
  EXPECT_EQ(d.download_limit, 999999);
  EXPECT_EQ(d.sysop_name, "Joe Sysop");
  EXPECT_EQ(d.call_time, "21:05");
  EXPECT_EQ(d.last_time, "20:17");

  std::vector<std::string> local = DoorSys();
  // The port is read in lower case and without its colon too, and port 0 makes the call local.
  local[0] = "com0";
  local[19] = "NG";
  const DropInfo l = ParseDropFile("/bbs/other.name", local);  // told by its first line
  EXPECT_EQ(l.comm, CommType::kLocal);
  EXPECT_EQ(l.com_port, 0);
  EXPECT_FALSE(l.ansi);
}

// Some BBS software writes the times of DOOR.SYS on the 12-hour clock.
TEST(DoorSys, TwelveHourTimesAreTakenAsTwentyFourHour) {
  // 12 AM is hour 0 and 12 PM stays 12, while other PM hours gain 12: 9:05pm gives 21:05. Text
  // that is no such time, like hour 13 with PM or a one-digit minute, must come back unchanged.
  const struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"09:05 PM", "21:05"}, {"9:05pm", "21:05"},  {"12:30 AM", "00:30"}, {"12:30 PM", "12:30"},
      {"11:59AM", "11:59"},  {"21:05", "21:05"},   {"13:05 PM", "13:05 PM"}, {"9:5 PM", "9:5 PM"},
      {"PM", "PM"},          {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TwentyFourHour(c.written), c.read) << c.written;
  std::vector<std::string> lines = DoorSys();
  lines[43] = "09:05 PM";
  lines[44] = "08:17 AM";
  const DropInfo d = ParseDropFile("/bbs/door.sys", lines);
  EXPECT_EQ(d.call_time, "21:05");
  EXPECT_EQ(d.last_time, "08:17");
  EXPECT_EQ(d.format, DropFormat::kDoorSys);
}

TEST(DropFiles, BrokenFilesNameTheFileAndLine) {
  // Takes the line number as a message prints it, counted from 1, hence the - 1 for the index.
  auto door32 = [](size_t line, const std::string& value) {
    std::vector<std::string> lines = Door32();
    lines[line - 1] = value;
    return lines;
  };
  auto door_sys = [](size_t line, const std::string& value) {
    std::vector<std::string> lines = DoorSys();
    lines[line - 1] = value;
    return lines;
  };
  std::vector<std::string> short_door32 = Door32();
  short_door32.resize(7);
  std::vector<std::string> short_door_sys = DoorSys();
  short_door_sys.resize(31);
  // A value of 99999999999 has eleven digits, one more than is converted, so it is refused as not
  // a number and not as out of range.
  const struct {
    std::string file;
    std::vector<std::string> lines;
    // A part of the message is enough, since it is searched for within the whole text.
    std::string message;
  } cases[] = {
      {"D/DOOR32.SYS", short_door32, "D/DOOR32.SYS line 8: the file ends here, but a DOOR32.SYS has 11 lines"},
      {"D/DOOR32.SYS", {}, "D/DOOR32.SYS line 1: the file ends here"},
      {"D/DOOR32.SYS", door32(1, "3"), "D/DOOR32.SYS line 1: comm type 3 is out of range (0 to 2)"},
      {"D/DOOR32.SYS", door32(2, "five"), "D/DOOR32.SYS line 2: handle \"five\" is not a number"},
      {"D/DOOR32.SYS", door32(2, "-2"), "D/DOOR32.SYS line 2: handle -2 is out of range (-1 to 2147483647)"},
      {"D/DOOR32.SYS", door32(3, "-1"), "line 3: baud rate -1 is out of range"},
      {"D/DOOR32.SYS", door32(8, "99999999999"), "line 8: security level \"99999999999\" is not a number"},
      {"D/DOOR32.SYS", door32(9, "4 5"), "line 9: minutes left \"4 5\" is not a number"},
      {"D/DOOR32.SYS", door32(10, "7"), "line 10: emulation 7 is out of range"},
      {"D/DOOR32.SYS", door32(11, ""), "line 11: node \"\" is not a number"},
      {"D/door.sys", short_door_sys, "D/door.sys line 32: the file ends here, but a DOOR.SYS has 52 lines"},
      {"D/door.sys", door_sys(1, "LPT1:"), "D/door.sys line 1: \"LPT1:\" is no COM port"},
      {"D/door.sys", door_sys(19, "lots"), "D/door.sys line 19: minutes left \"lots\" is not a number"},
      {"D/door.sys", door_sys(10, ""), "D/door.sys line 10: the caller has no name"},
  };
  for (const auto& c : cases) {
    const std::string got = ErrorOf(c.file, c.lines);
    EXPECT_NE(got.find(c.message), std::string::npos) << got << "\nexpected: " << c.message;
  }
}

}  // namespace
}  // namespace yakka
