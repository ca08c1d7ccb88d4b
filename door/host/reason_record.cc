/*
 * Builds the fixed-size reason record and puts it on disk. WriteReasonFile composes the headline
 * and the reason line, EncodeReasonRecord lays both out through PutLine, and the result goes over
 * an existing file or into a new one.
 */
#include "door/host/reason_record.h"

#include "door/output/formatters.h"

namespace yakka {

namespace {

// Leaves the bytes after the text alone, so the record must already be filled with blanks.
void PutLine(std::string& record, size_t at, std::string_view line) {
  const size_t length = std::min(line.size(), kReasonFileLineWidth);
  record[at] = static_cast<char>(length);
  // Replaces as many bytes as it inserts, which keeps the record's size and the offsets behind it.
  record.replace(at + 1, length, line.substr(0, length));
}

}  // namespace

std::string ReasonHeadline(const LocalTime& now, const CallerInfo& caller) {
  return " On " + ZeroPadded(2, now.day) + "-" + MonthAbbreviation(now.month) + "-" +
         ZeroPadded(4, now.year) + " at " + FormatHourMinute(now) + ", " + caller.full_name +
         " from " + caller.city + " yelled...";
}

std::string EncodeReasonRecord(std::string_view first_line, std::string_view second_line) {
  std::string record(kReasonFileRecordSize, ' ');
  PutLine(record, 0, first_line);
  // The second length byte stands at 1 + 80 = 81.
  PutLine(record, 1 + kReasonFileLineWidth, second_line);
  return record;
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
