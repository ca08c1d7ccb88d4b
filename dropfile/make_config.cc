/*
 * Turns a directory name and NAME=VALUE settings into a system directory on disk, with its
 * CONFIG.RA and two starter files. MakeSystem drives the rest: it fills in defaults, lays the
 * settings over them, makes relative names full and checks the lengths, all before the disk is
 * changed. Wrong input ends in an exception, while directories that cannot be made are collected
 * in MadeSystem, so that more than one can be reported. The configuration keeps names unresolved;
 * they pass through Files::resolve where the disk is touched or a path is reported.
 */
#include "dropfile/make_config.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/version.h"
#include "common/host/config_ra.h"
#include "common/host/control_file.h"
#include "common/host/hour_messages_file.h"

namespace yakka {

namespace {

// Field capacities of CONFIG.RA; a longer value would be cut silently.
constexpr size_t kNameCapacity = 35;
// Also the limit for editor=, which ApplyConfigSettings checks against the same 60.
constexpr size_t kDirectoryCapacity = 60;
constexpr size_t kNoticeCapacity = 70;

// Length and colon are tested first, so the fixed positions below exist and both stoi calls get
// exactly two digits. 24:00 passes as the end of a day; 24:01 and 08:60 do not.
bool IsClockTime(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return false;
  for (size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return false;
  const int hour = std::stoi(text.substr(0, 2));
  const int minute = std::stoi(text.substr(3));
  return minute < 60 && (hour < 24 || (hour == 24 && minute == 0));
}

// At most five digits reach stoi, so it cannot overflow an int: 40000 is parsed and then refused
// as too large for int16_t, while an empty value, a sign or a sixth digit is refused unparsed.
int16_t Count(const std::string& name, const std::string& value) {
  bool digits = !value.empty() && value.size() <= 5;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoi(value) > 32767)
    throw std::invalid_argument(name + "=" + value + ": not a number from 0 to 32767");
  return static_cast<int16_t>(std::stoi(value));
}

std::string Text(const std::string& name, const std::string& value, size_t capacity) {
  if (value.size() > capacity)
    throw std::invalid_argument(name + ": longer than " + std::to_string(capacity) + " characters");
  return value;
}

// Needed besides the check in Text, since a directory may be the system directory itself or a
// relative name joined to it: a 58-character system directory with display=txt gives 62
// characters.
void CheckDirectoryCapacity(const BbsConfig& config) {
  for (const std::string* dir : {&config.display_directory, &config.message_directory})
    if (dir->size() > kDirectoryCapacity)
      throw std::invalid_argument(*dir + " is longer than the 60 characters CONFIG.RA holds: give display= and "
                                  "messages= with shorter full paths");
}

// A drive letter or a backslash: a name from the DOS side, which the
// door maps through its drive variables.
bool IsDosName(const std::string& name) {
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive || name.find('\\') != std::string::npos;
}

bool IsFullName(const std::string& name) {
  return (!name.empty() && name[0] == '/') || IsDosName(name);
}

std::string Join(const std::string& dir, const std::string& name) {
  // A separator at the end is not doubled, so "/" and CONFIG.RA give /CONFIG.RA. Otherwise the
  // style of the directory decides: C:\RA gives C:\RA\CONFIG.RA.
  if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) return dir + name;
  return dir + (IsDosName(dir) ? "\\" : "/") + name;
}

// The door runs in the node's work directory: a relative name there would
// mean another place for every node.
std::string FullSystemDirectory(const std::string& dir) {
  // On a POSIX system std::filesystem::absolute would take C:\RA for a relative name and put the
  // working directory before it.
  if (IsDosName(dir)) return dir;
  // Works on the text of the path, so the directory need not exist yet. lexically_normal keeps a
  // final slash, which the loop below removes; a lone "/" stays.
  std::string full = std::filesystem::absolute(dir).lexically_normal().string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

std::string InSystemDirectory(const std::string& name, const std::string& system_dir) {
  if (name.empty()) return system_dir;
  return IsFullName(name) ? name : Join(system_dir, name);
}

// Makes `name` and its parents unless it is a directory already, noting
// it in `done`; false, with the reason in `refused`, when that fails.
bool MakeDirectory(const Files& files, const std::string& what, const std::string& name, MadeSystem& made) {
  const std::filesystem::path path = files.resolve(name);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  // create_directories also returns false when it had nothing to create, so a second look decides
  // whether the directory is there.
  if (std::filesystem::create_directories(path, error) || std::filesystem::is_directory(path)) {
    made.done.push_back("made " + what + " " + path.string());
    return true;
  }
  // Without this, a failure that set no code would be reported with the message for success.
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  made.refused.push_back("cannot make " + what + " " + path.string() + ": " + error.message());
  return false;
}

}  // namespace

BbsConfig DefaultNewConfig(const std::string& system_dir) {
  BbsConfig config;
  config.sysop_name = "Sysop";
  config.page_start = "00:00";
  config.page_end = "00:00";  // read as 24:00: all day
  config.max_pages = 3;
  config.yell_seconds = 30;
  config.display_directory = system_dir;
  config.message_directory = system_dir;
  config.fkey_notice = "The sysop is running a program, please wait...";
  return config;
}

// Works in place: a later setting overrides an earlier one of the same name, and when one throws,
// those before it have already been applied.
void ApplyConfigSettings(BbsConfig& config, const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) {
    // The first equals sign splits, so notice=a=b sets the notice to a=b.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) throw std::invalid_argument(setting + ": NAME=VALUE expected");
    const std::string name = setting.substr(0, equals);
    const std::string value = setting.substr(equals + 1);
    if (name == "sysop") {
      config.sysop_name = Text(name, value, kNameCapacity);
    } else if (name == "hours") {
      // Without a dash, `start` becomes the whole value and `end` stays empty, which IsClockTime
      // refuses.
      const size_t dash = value.find('-');
      const std::string start = value.substr(0, dash);
      const std::string end = dash == std::string::npos ? "" : value.substr(dash + 1);
      if (!IsClockTime(start) || !IsClockTime(end))
        throw std::invalid_argument("hours=" + value + ": HH:MM-HH:MM expected");
      config.page_start = start;
      config.page_end = end;
    } else if (name == "pages") {
      config.max_pages = Count(name, value);
    } else if (name == "yell") {
      config.yell_seconds = Count(name, value);
    } else if (name == "display") {
      config.display_directory = Text(name, value, kDirectoryCapacity);
    } else if (name == "messages") {
      config.message_directory = Text(name, value, kDirectoryCapacity);
    } else if (name == "editor") {
      config.external_editor = Text(name, value, kDirectoryCapacity);
    } else if (name == "notice") {
      config.fkey_notice = Text(name, value, kNoticeCapacity);
    } else {
      throw std::invalid_argument(name + ": no such setting");
    }
  }
  // Left to the end so that display= and messages= can replace defaults that a long system
  // directory made too long.
  CheckDirectoryCapacity(config);
}

// `system_dir` must be a full name by now, as MakeSystem sees to: /srv/bbs gives LOGFILE
// /srv/bbs/YAKKA.LOG.
std::string StarterControlFile(const std::string& system_dir) {
  return std::string("; YAKKA ") + kVersionText + " Control file, started by yakkadrop --make-config\r\n"
         "; (yakkacfg edits it)\r\n"
         ";\r\n"
         "LOGFILE " + Join(system_dir, "YAKKA.LOG") + "\r\n"
         ";\r\n"
         "REASON\r\n"
         ";\r\n"
         ";<EOF>\r\n";
}

std::string StarterHourMessages() {
  // Comment lines hold no colon: a line with one is an hour's text.
  return "; What the door tells a caller whose page is not answered or not allowed.\r\n"
         "; A line is an hour from 0 to 23, or 99 for every hour without lines of\r\n"
         "; its own, then a colon and the text; a text @NAME shows the display file\r\n"
         "; NAME.ANS or NAME.ASC instead.\r\n"
         "99:Sorry, the sysop is away from the keyboard at the moment.\r\n";
}

MadeSystem MakeSystem(const Files& files, const std::string& dir, const std::vector<std::string>& settings) {
  const std::string system_dir = FullSystemDirectory(dir);
  BbsConfig config = DefaultNewConfig(system_dir);
  ApplyConfigSettings(config, settings);
  config.display_directory = InSystemDirectory(config.display_directory, system_dir);
  config.message_directory = InSystemDirectory(config.message_directory, system_dir);
  CheckDirectoryCapacity(config);

  const std::string config_ra = Join(system_dir, kConfigRaName);
  if (files.exists(config_ra)) throw std::runtime_error(files.resolve(config_ra) + " is there already; it is left as it is");

  MadeSystem made;
  // The other directories may lie inside this one, so a failure here ends the work at once.
  if (!MakeDirectory(files, "the system directory", system_dir, made)) return made;
  // The result is not looked at yet: the message base is tried as well, and `refused` then tells
  // of both.
  MakeDirectory(files, "the display-file directory", config.display_directory, made);
  // By default both names are the system directory. They are compared resolved, so two spellings
  // of one path count as one directory.
  if (files.resolve(config.message_directory) != files.resolve(config.display_directory))
    MakeDirectory(files, "the message-base directory", config.message_directory, made);
  if (!made.refused.empty()) return made;

  files.replace(config_ra, EncodeConfigRa(config));
  made.done.push_back("wrote " + files.resolve(config_ra));
  const struct {
    const char* name;
    std::string text;
  } starters[] = {{kControlFileName, StarterControlFile(system_dir)}, {kHourMessagesName, StarterHourMessages()}};
  for (const auto& starter : starters) {
    const std::string name = Join(system_dir, starter.name);
    if (files.exists(name)) {
      made.done.push_back("kept " + files.resolve(name) + ", which is there already");
      continue;
    }
    files.replace(name, starter.text);
    made.done.push_back("wrote " + files.resolve(name));
  }
  return made;
}

}  // namespace yakka
