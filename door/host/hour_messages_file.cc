/*
 * Parses "hour:text" lines into one message per hour. Lines of the same hour add up in file order,
 * and the default is collected on the side until all lines are read.
 */
#include "door/host/hour_messages_file.h"

#include "door/run_values.h"
#include "door/output/text.h"

namespace yakka {

namespace {

constexpr int kDefaultHour = 99;

}  // namespace

HourMessages DecodeHourMessages(const std::vector<std::string>& lines) {
  HourMessages messages;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    // Only the first colon splits, so "12:Back at 13:00" keeps its second one.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const int hour = LeadingInt16(line.substr(0, colon));
    const std::string text = TrimLeft(line.substr(colon + 1));
    if (hour >= 0 && hour < static_cast<int>(messages.hours.size())) {
      std::string& message = messages.hours[static_cast<size_t>(hour)];
      // A display-file reference replaces whatever the hour had.
      if (!text.empty() && text.front() == '@') {
        message = text;
      } else {
        // Even "8:" adds a line end, so hour 8 is no longer empty and does not get the default.
        message += text + kLineEnd;
      }
    } else if (hour == kDefaultHour) {
      messages.default_message += text + kLineEnd;
    }
  }
  // Done after the loop so that the lines for 99 may stand anywhere.
  for (std::string& message : messages.hours) {
    if (message.empty()) message = messages.default_message;
  }
  return messages;
}

HourMessages ReadHourMessages(const Files& files, std::string_view path) {
  if (!files.exists(path)) return {};
  return DecodeHourMessages(files.read_lines(path));
}

}  // namespace yakka
