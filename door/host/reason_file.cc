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
  // The record goes where the viewer reads it, never through a link put in
  // its place.
  if (files.exists(path)) {
    files.write_at(path, 0, record, Files::Links::kRefuse);
  } else {
    files.write_all(path, record, Files::Links::kRefuse);
  }
}

}  // namespace yakka
