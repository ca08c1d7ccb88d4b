// The host BBS's files for end-to-end tests, built byte by byte at their
// documented offsets: CONFIG.RA, EXITINFO.BBS, DORINFO1.DEF, PAGESTAT.RA,
// and a whole system (system directory and node directory) from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/little_endian.h"

namespace yakka::test {

struct ConfigRaFields {
  std::string page_start = "00:00";
  std::string page_end = "00:00";  // the door reads it as 24:00
  std::string fkey_notice = "The sysop is running a program, please wait...";
  std::string display_directory;   // empty: the current directory
  std::string message_directory;
  std::string external_editor;
  std::string sysop_name = "Joe Sysop";
  int max_pages = 3;
  int yell_seconds = 30;
};

struct ExitInfoFields {
  std::string full_name = "Anna Caller";
  std::string city = "Lund";
  std::string data_phone = "046-123456";
  std::string home_phone;
  std::string last_time = "21:05";
  std::string last_date = "03-14-93";
  int attributes = 8;  // bit 3 ANSI, bit 6 full-screen editor
  std::array<int, 4> flags{};
  int security = 100;
  int code_q = 0, code_s = 0, code_r = 0, code_t = 0;
  int minutes_used = 20;
  int minutes_left = 40;
  int page_count = 0;  // as stored; the door's run counts one more
  int download_limit = 1024;
  int wants_chat = 0;
  size_t size = 476;  // more than one record is allowed
  char fill = '\0';   // the bytes the door never reads
};

// Offsets of the fields the door writes back into EXITINFO.BBS.
inline constexpr size_t kExitMinutesUsed = 387;
inline constexpr size_t kExitMinutesLeft = 435;
inline constexpr size_t kExitPageCount = 449;
inline constexpr size_t kExitWantsChat = 475;

std::string BuildConfigRa(const ConfigRaFields& fields);
std::string BuildExitInfo(const ExitInfoFields& fields);
// Five lines and the caller's; `baud` 0 gives "0 BAUD", local mode.
std::string BuildDorinfo(int port, int32_t baud, const std::string& caller = "ANNA CALLER");
std::string BuildPageStat(int status);

// A message of the BBS's base, its text in one block (up to 255 bytes).
struct BaseMessageFields {
  int board = 1;
  std::string to = "All";
  std::string from = "Joe Sysop";
  std::string subject = "Board news";
  std::string text;
};

// A header record as the BBS writes one: reply links and net fields set,
// local, its text `first_block` on for one block.
std::string BuildMessageHeader(int number, int first_block, const BaseMessageFields& message);
// The five files of a message base in `dir`, the messages numbered from 1.
void WriteMessageBase(const std::string& dir, const std::vector<BaseMessageFields>& messages);

// A whole host system for one run of the door: CONFIG.RA and YAKKA.CTL in
// `system_dir`, EXITINFO.BBS and DORINFO1.DEF in `node_dir` (the door's
// current directory). An empty control file is still written.
struct HostSystem {
  ConfigRaFields config;
  std::string control_file;
  ExitInfoFields caller;
  int port = 1;
  int32_t baud = 0;

  void write(const std::string& system_dir, const std::string& node_dir) const;
};

}  // namespace yakka::test
