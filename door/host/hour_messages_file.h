// The hour messages YAKKA.MSG: what the door tells a caller whose page is
// not answered or not allowed, by hour of the day. Lines "hour:text"; hour
// 99 is the default for every hour without lines of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"
#include "door/host/door_settings.h"

namespace yakka {

inline constexpr const char* kHourMessagesName = "YAKKA.MSG";

HourMessages DecodeHourMessages(const std::vector<std::string>& lines);

// At start-up: the hour messages from `path` when it exists; all empty
// otherwise.
HourMessages ReadHourMessages(const Files& files, std::string_view path);

}  // namespace yakka
