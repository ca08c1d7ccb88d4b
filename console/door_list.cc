#include "console/door_list.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "common/sharing/console_access.h"
#include "common/sharing/console_peer.h"
#include "common/screen/cp437.h"
#include "console/door_statuses.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// `text` cut or padded to `width` glyphs (texts are code page 437: one byte
// a glyph), then made UTF-8. Control bytes from the caller's texts become
// their glyphs too, so none reaches the sysop's terminal as a control.
std::string Column(const std::string& text, size_t width) {
  // Cut before the conversion: in UTF-8 a cut could split a character, and the byte count would no
  // longer be the width.
  std::string cut = text.substr(0, width);
  cut.resize(width, ' ');
  return Cp437ToUtf8(cut);
}

std::string Duration(uint32_t seconds) {
  char buf[32];
  // Hours run on past a day: 3725 gives 1:02:05, 90000 gives 25:00:00.
  std::snprintf(buf, sizeof buf, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

}  // namespace

std::string DoorListHeading() {
  // The titles stand over the columns of FormatDoorLine, so widths must change in both: caller
  // starts at offset 8, city at 29, stage at 50, time at 61.
  return "  Node  Caller               City                 Stage      In door  Reason";
}

std::string FormatDoorLine(const cp::NodeStatus& status, bool highlight) {
  char node[16];
  std::snprintf(node, sizeof node, "%4d", status.node);
  std::string stage = cp::StageName(status.stage);
  if (status.yelling) stage = "YELLING";
  std::string line = std::string(status.yelling ? "* " : "  ") + node + "  " +
                     Column(status.caller, 20) + " " + Column(status.city, 20) +
                     " " + Column(stage, 10) + " " + Duration(status.seconds_in_door);
  // The reason comes last because it is not cut to a width.
  if (!status.reason.empty()) line += "  " + Cp437ToUtf8(status.reason);
  if (highlight && status.yelling) line = "\x1b[1;7m" + line + "\x1b[0m";
  return line;
}

int ListDoors(const Environment& env) {
  const RunDirectory run = FindRunDirectory(env);
  if (run.path.empty()) {
    // None made yet means no door; one this console may not use is a fault
    // of the set-up, which a script must see.
    std::fprintf(run.refused ? stderr : stdout, "No door is running (%s).\n", run.error.c_str());
    return run.refused ? 1 : 0;
  }
  const bool highlight = isatty(STDOUT_FILENO);
  std::vector<std::string> lines;
  for (const DoorAnswer& answer : AskDoors(FindDoors(run.path), run.access)) {
    if (!answer.error.empty()) std::fprintf(stderr, "yakkacon: node %d: %s\n", answer.node, answer.error.c_str());
    if (answer.status) lines.push_back(FormatDoorLine(*answer.status, highlight));
  }
  if (lines.empty()) {
    std::printf("No door is running.\n");
    return 0;
  }
  std::printf("%s\n", DoorListHeading().c_str());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace yakka
