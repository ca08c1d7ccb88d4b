#include "common/host/reason_file.h"

#include "common/host/formatters.h"

namespace yakka {

std::string ReasonHeadline(const LocalTime& now, const CallerInfo& caller) {
  return " On " + ZeroPadded(2, now.day) + "-" + MonthAbbreviation(now.month) + "-" +
         ZeroPadded(4, now.year) + " at " + FormatHourMinute(now) + ", " + caller.name_and_city() +
         " yelled...";
}

bool WriteReasonFile(const Files& files, const std::string& path, const LocalTime& now,
                     const CallerInfo& caller, std::string_view reason) {
  const std::string record =
      EncodeReasonRecord(ReasonHeadline(now, caller), std::string(" Reason for chat: ") += reason);
  const Files::LinkAt link = files.link_at(path);
  if (link == Files::LinkAt::kForeign) return false;
  // Without a link of the sysop's, the record goes where the viewer reads
  // it, never through a link or second name put in its place.
  const Files::Links links = link == Files::LinkAt::kTrusted ? Files::Links::kFollow : Files::Links::kRefuse;
  if (files.exists(path)) {
    files.write_at(path, 0, record, links);
  } else {
    files.replace(path, record, links);
  }
  return true;
}

}  // namespace yakka
