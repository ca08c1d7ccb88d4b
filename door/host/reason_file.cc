#include "door/host/reason_file.h"

#include "door/output/formatters.h"

namespace yakka {

std::string ReasonHeadline(const LocalTime& now, const CallerInfo& caller) {
  return " On " + ZeroPadded(2, now.day) + "-" + MonthAbbreviation(now.month) + "-" +
         ZeroPadded(4, now.year) + " at " + FormatHourMinute(now) + ", " + caller.full_name +
         " from " + caller.city + " yelled...";
}

void WriteReasonFile(const Files& files, const std::string& path, const LocalTime& now,
                     const CallerInfo& caller, std::string_view reason) {
  const std::string record =
      EncodeReasonRecord(ReasonHeadline(now, caller), std::string(" Reason for chat: ") += reason);
  if (files.exists(path)) {
    files.write_at(path, 0, record);
  } else {
    files.write_all(path, record);
  }
}

}  // namespace yakka
