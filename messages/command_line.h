// yakkamsg's command line:
//
//   yakkamsg [list] [--board N] [--to NAME] [--new]
//   yakkamsg read N | mark N | delete N
//   yakkamsg export [--board N] [--to NAME] [--new]
//   yakkamsg --history [--days N | --since DATE] [--until DATE]
//   yakkamsg --version | --help
//
// --base DIR (the message-base directory) and --log FILE (the event log)
// stand in for what CONFIG.RA and YAKKA.CTL name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/history/civil_date.h"

namespace yakka {

enum class MessagesAction { kList, kRead, kMark, kDelete, kExport, kHistory, kVersion, kHelp };

struct MessagesCommand {
  MessagesAction action = MessagesAction::kList;
  int number = 0;  // read, mark, delete
  int board = 0;   // 0: every board
  std::string to;  // empty: to anyone
  bool only_new = false;
  int days = 28;   // history: the days shown day by day, up to --until
  std::optional<CivilDate> since, until;  // history: the first and last day shown
  std::string base_directory;
  std::string log_file;
};

// Nullopt with `error` set for arguments yakkamsg does not take.
std::optional<MessagesCommand> ParseMessagesCommandLine(const std::vector<std::string>& args, std::string* error);

extern const char* const kMessagesUsage;

}  // namespace yakka
