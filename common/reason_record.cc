/*
 * Packs two lines of text into one fixed-size record and unpacks them again. Encoding cuts long
 * lines; decoding trusts neither the length bytes nor the record's size, and pads whatever it
 * finds to the full line width.
 */
#include "common/reason_record.h"

#include <algorithm>

namespace yakka {
namespace {

constexpr size_t kSecondLineOffset = 1 + kReasonLineWidth;

void PutLine(std::string& record, size_t at, std::string_view line) {
  const size_t length = std::min(line.size(), kReasonLineWidth);
  record[at] = static_cast<char>(length);
  // Replaces equal lengths, so the record never changes size; the fill after the text is the
  // blanks the caller put there.
  record.replace(at + 1, length, line.substr(0, length));
}

std::string PaddedText(std::string_view bytes, size_t offset) {
  std::string line;
  if (offset < bytes.size()) {
    // Read as unsigned, a length byte of 255 is cut to 80 instead of turning negative.
    size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[offset]), kReasonLineWidth);
    line = std::string(bytes.substr(offset + 1, length));
  }
  line.resize(kReasonLineWidth, ' ');
  return line;
}

std::string Padded(std::string_view text) {
  std::string line(text.substr(0, kReasonLineWidth));
  line.resize(kReasonLineWidth, ' ');
  return line;
}

}  // namespace

std::string EncodeReasonRecord(std::string_view first_line, std::string_view second_line) {
  std::string record(kReasonRecordSize, ' ');
  PutLine(record, 0, first_line);
  PutLine(record, kSecondLineOffset, second_line);
  return record;
}

ReasonLines DecodeReasonRecord(std::string_view bytes) {
  if (bytes.empty()) return {Padded(kNoReasonText), Padded("")};
  bytes = bytes.substr(0, kReasonRecordSize);
  return {PaddedText(bytes, 0), PaddedText(bytes, kSecondLineOffset)};
}

}  // namespace yakka
