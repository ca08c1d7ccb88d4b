#include "door/startup.h"

#include <string>

#include "common/screen/cell_buffer.h"
#include "common/files/system_directory.h"
#include "door/chat/abbreviations.h"
#include "common/host/config_ra.h"
#include "common/host/control_file.h"
#include "door/door_error.h"
#include "common/host/dorinfo.h"
#include "door/output/error_handler.h"
#include "common/history/event_log.h"
#include "common/host/exitinfo.h"
#include "door/caller_record.h"
#include "common/host/formatters.h"
#include "common/host/hour_messages_file.h"
#include "door/output/local_writer.h"
#include "common/host/pagestat.h"
#include "door/line/charset_probe.h"
#include "door/line/line_clear.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// The fatal start-up messages: the local screen only, then the end.
[[noreturn]] void EndWith(Console& console, const std::string& message) {
  ShowEndMessage(console, message);
  throw DoorEnd{message};
}

// A required file: its absence ends the door with the file named.
void RequireFile(Console& console, const Files& files, const std::string& path,
                 const std::string& shown) {
  if (!files.exists(path)) EndWith(console, kCannotLocate + shown);
}

void ShowStartupLine(Console& console) {
  console.ansi().set_attr(MakeAttr(15, 0));
  ClearTextArea(console);
  LocalWrite(console, std::string("Unpacking and Executing YAKKA ") + kVersionText + kLineEnd + kLineEnd);
  console.present();
}

}  // namespace

bool ForcedModeRequested(std::string_view command_line) {
  return ToUpper(Trim(command_line)).find("/F") != std::string::npos;
}

std::unique_ptr<Line> RunStartup(const Environment& env, std::string_view command_line,
                                 const DoorServices& services, DoorState& state,
                                 const LineOpener& open_line) {
  Console& console = *services.console;
  const Files& files = *services.files;
  RunValues& run = state.run;

  // The run-wide values, then the start-up line. The error handler is
  // main's; the watch comes with the terminal, disabled until paging.
  run.colour_display = !console.monochrome();
  run.system_directory = FindSystemDirectory(env);
  const std::string& dir = run.system_directory;
  const LocalTime now = services.clock->now();
  run.last_minute = ZeroPadded(2, now.minute);
  run.today = now.weekday;
  run.paging_off = services.locks->read().scroll;
  run.forced = ForcedModeRequested(command_line);
  if (run.forced) run.paging_off = false;
  ShowStartupLine(console);

  // The host's configuration. The settings' defaults take its page times,
  // so they are set once CONFIG.RA is known and before the control file.
  RequireFile(console, files, dir + kConfigRaName, dir + kConfigRaName);
  state.bbs = ReadConfigRa(files, dir + kConfigRaName);
  state.settings = DefaultDoorSettings(dir, state.bbs);

  // The door's own files and the page status; only YAKKA.CTL must exist.
  RequireFile(console, files, dir + kControlFileName, dir + kControlFileName);
  ReadControlFile(files, dir + kControlFileName, run.today, state.settings);
  state.hours = ReadHourMessages(files, dir + kHourMessagesName);
  run.page_status = ReadPageStat(files, dir + kPageStatName);

  // The caller, from the drop file of the current directory.
  RequireFile(console, files, kExitInfoName, kExitInfoName);
  TakeCallerRecord(state, ReadExitInfo(files));

  // The macros, and the sysop's abbreviations when they are on.
  BuildAbbreviationTable(state, files, *services.clock);

  // The line from the other drop file; 0 baud is local mode.
  RequireFile(console, files, kDorinfoName, kDorinfoName);
  DorinfoLine line;
  try {
    line = ReadDorinfo(files);
  } catch (const DoorError& error) {
    // The handler logs nothing; a BBS that writes a line the door cannot
    // take is told in the log, where the sysop looks for why.
    try {
      WriteLogLine(files, state.settings.log_file, *services.clock, error.what());
    } catch (const std::exception&) {
      // The drop file's error is the one the sysop sees.
    }
    throw;
  }
  run.port = line.port;
  run.baud = line.baud;
  run.local_mode = line.baud == 0;

  // Local mode touches no line at all.
  if (run.local_mode) return OpenLocalLine();
  std::unique_ptr<Line> opened = open_line(env, run.port, run.baud);
  if (!opened) EndWith(console, kCannotInitFossil);
  // The caller's code table wraps the line; an unknown value is the default.
  const Charset charset = ParseCharset(env.get("YAKKA_CHARSET").value_or("")).value_or(Charset::kCp437);
  return std::make_unique<AnsiClearLine>(ApplyCharset(charset, std::move(opened), run.ansi), run.ansi);
}

}  // namespace yakka
