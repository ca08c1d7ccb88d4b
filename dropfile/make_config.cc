#include "dropfile/make_config.h"

#include <stdexcept>

namespace yakka {

namespace {

// Field capacities of CONFIG.RA; a longer value would be cut silently.
constexpr size_t kNameCapacity = 35;
constexpr size_t kDirectoryCapacity = 60;
constexpr size_t kNoticeCapacity = 70;

bool IsClockTime(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return false;
  for (size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return false;
  const int hour = std::stoi(text.substr(0, 2));
  const int minute = std::stoi(text.substr(3));
  return minute < 60 && (hour < 24 || (hour == 24 && minute == 0));
}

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

void ApplyConfigSettings(BbsConfig& config, const std::vector<std::string>& settings) {
  for (const std::string& setting : settings) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) throw std::invalid_argument(setting + ": NAME=VALUE expected");
    const std::string name = setting.substr(0, equals);
    const std::string value = setting.substr(equals + 1);
    if (name == "sysop") {
      config.sysop_name = Text(name, value, kNameCapacity);
    } else if (name == "hours") {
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
  if (config.display_directory.size() > kDirectoryCapacity || config.message_directory.size() > kDirectoryCapacity)
    throw std::invalid_argument("the system directory is longer than 60 characters: give display= and messages=");
}

}  // namespace yakka
