/*
 * Tests the host quirks along the path a drop file takes: the lines are parsed, KnownHost looks
 * for a matching record, ApplyHostQuirks corrects the DropInfo, and CallKey shows whether the call
 * is then bounded by its minutes. The near misses change one field of a matching file and must
 * come through uncorrected.
 */
#include "dropfile/host_quirks.h"

#include <gtest/gtest.h>

#include "dropfile/drop_files.h"
#include "dropfile/hand_off.h"

namespace yakka {
namespace {

// KnownHost has to see the record as parsed, since ApplyHostQuirks clears the last call time it
// matches on.
DropInfo Read(const std::string& file, const std::vector<std::string>& lines) {
  DropInfo info = ParseDropFile(file, lines);
  if (const std::optional<HostQuirks> host = KnownHost(info)) ApplyHostQuirks(*host, info);
  return info;
}

std::vector<std::string> Door32(const std::string& bbs_name) {
  return {"0", "6", "38400", bbs_name, "2", "Carl Q Caller", "CARL CALLER", "10", "3480", "1", "1"};
}

// DOOR.SYS as WWIV 5 writes it: the real name on line 13, a fixed line 45.
std::vector<std::string> WwivDoorSys() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "1";
  lines[9] = "CARL CALLER";
  lines[11] = "555-123-4567";
  lines[12] = "Carl Q Caller";
  lines[14] = "10";
  lines[18] = "58";
  lines[19] = "GR";
  lines[25] = "2";
  lines[30] = "0";
  lines[43] = "21:05";
  lines[44] = "00:01";
  return lines;
}

TEST(HostQuirks, WwivsDoor32SysIsReadInMinutesAndNamesNoCall) {
  const DropInfo wwiv = Read("door32.sys", Door32("WWIV 5.9.0"));
  EXPECT_EQ(wwiv.minutes_left, 58);
  EXPECT_TRUE(CallKey(wwiv).bounded_by_minutes_left);
  // "WWIV 50 Clone" has the prefix, but a 0 follows it instead of a dot or blank; the last two
  // fail on letter case and on position.
  for (const char* other : {"Mystic 1.12", "WWIV 50 Clone", "wwiv 5.9.0", "My WWIV 5"}) {
    SCOPED_TRACE(other);
    const DropInfo info = Read("door32.sys", Door32(other));
    EXPECT_EQ(info.minutes_left, 3480);
    EXPECT_FALSE(info.no_call_identity);
  }
  EXPECT_EQ(Read("door32.sys", Door32("WWIV 5")).minutes_left, 58);
}

TEST(HostQuirks, WwivsDoorSysIsToldByItsShape) {
  const DropInfo wwiv = Read("DOOR.SYS", WwivDoorSys());
  EXPECT_EQ(wwiv.data_phone, "");
  EXPECT_EQ(wwiv.home_phone, "555-123-4567");
  EXPECT_EQ(wwiv.last_time, "");
  EXPECT_EQ(wwiv.minutes_left, 58);  // DOOR.SYS gives minutes already
  // Line 44 is when the file was written: each run would be a new call.
  EXPECT_TRUE(CallKey(wwiv).bounded_by_minutes_left);

  const struct {
    const char* name;
    size_t line;
    const char* text;
  } others[] = {
      {"a data phone on line 13", 13, "555-765-4321"},
      {"an empty line 13", 13, ""},
      {"a real last call time", 45, "20:17"},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    std::vector<std::string> lines = WwivDoorSys();
    lines[other.line - 1] = other.text;
    const DropInfo info = Read("DOOR.SYS", lines);
    // A call time still in place shows that no quirk was applied, so the key rests on it.
    EXPECT_EQ(info.call_time, "21:05");
    EXPECT_FALSE(CallKey(info).bounded_by_minutes_left);
  }
}

}  // namespace
}  // namespace yakka
