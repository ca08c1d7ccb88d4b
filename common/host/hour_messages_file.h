// The hour messages YAKKA.MSG: what the door tells a caller whose page is
// not answered or not allowed, by hour of the day. Lines "hour:text"; hour
// 99 is the default for every hour without lines of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"
#include "common/host/door_settings.h"

namespace yakka {

inline constexpr const char* kHourMessagesName = "YAKKA.MSG";

// What is kept: of a line, and of an hour's text (whole lines, up to many
// screens of it).
inline constexpr size_t kMaxHourMessageLine = 4096;
inline constexpr size_t kMaxHourMessage = 16 * 1024;

// One line of the file into `messages`.
void AddHourMessageLine(HourMessages& messages, std::string_view line);
// After the last line: hours without text of their own take the default.
void FillEmptyHours(HourMessages& messages);

HourMessages DecodeHourMessages(const std::vector<std::string>& lines);

// At start-up: the hour messages from `path` when it exists, read line by
// line; all empty otherwise.
HourMessages ReadHourMessages(const Files& files, std::string_view path);

}  // namespace yakka
