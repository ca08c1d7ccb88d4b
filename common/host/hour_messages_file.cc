/*
 * Builds the table of messages by hour from "hour:text" lines. Each line goes through
 * AddHourMessageLine, whether it comes from a vector or straight from the file. FillEmptyHours
 * must run once after the last line, because the default may come anywhere in the file.
 */
#include "common/host/hour_messages_file.h"

#include "common/host/text.h"

namespace yakka {

namespace {

constexpr int kDefaultHour = 99;

}  // namespace

void AddHourMessageLine(HourMessages& messages, std::string_view raw) {
  const std::string line = Trim(raw);
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  // A number beyond 16 bits raises an error here, before the range check below.
  const int hour = LeadingInt16(line.substr(0, colon));
  const std::string text = TrimLeft(line.substr(colon + 1));
  // Lines past the cap are dropped whole; a display-file reference, which
  // replaces what the hour had, still counts.
  const auto add_line = [&text](std::string& message) {
    // The 2 is the line end added after the text.
    if (message.size() + text.size() + 2 <= kMaxHourMessage) message += text + kLineEnd;
  };
  if (hour >= 0 && hour < static_cast<int>(messages.hours.size())) {
    std::string& message = messages.hours[static_cast<size_t>(hour)];
    // A display-file reference replaces whatever the hour had.
    if (!text.empty() && text.front() == '@') {
      // Stored without a line end, unlike ordinary text.
      message = text;
    } else {
      add_line(message);
    }
  } else if (hour == kDefaultHour) {
    // A leading "@" has no special meaning here and is added as text.
    add_line(messages.default_message);
  }
}

void FillEmptyHours(HourMessages& messages) {
  for (std::string& message : messages.hours) {
    // An hour given an empty text holds a line end, so it is not empty and keeps its blank line.
    if (message.empty()) message = messages.default_message;
  }
}

HourMessages DecodeHourMessages(const std::vector<std::string>& lines) {
  HourMessages messages;
  for (const std::string& line : lines) AddHourMessageLine(messages, line);
  FillEmptyHours(messages);
  return messages;
}

HourMessages ReadHourMessages(const Files& files, std::string_view path) {
  if (!files.exists(path)) return {};
  HourMessages messages;
  files.for_each_line(path, kMaxHourMessageLine,
                      [&messages](std::string_view line) { AddHourMessageLine(messages, line); });
  FillEmptyHours(messages);
  return messages;
}

}  // namespace yakka
