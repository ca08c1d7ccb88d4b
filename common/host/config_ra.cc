#include "common/host/config_ra.h"

#include "common/files/host_fields.h"
#include "common/host/host_error.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// CONFIG.RA, the fields the door uses (offsets from the start of the file;
// a text of capacity N is a length byte and N characters):
//    595   6  page start "hh:mm" (capacity 5)
//    601   6  page end "hh:mm" (capacity 5)
//    607  71  notice for F-key commands (capacity 70)
//    812  61  display-file directory (capacity 60)
//    995  61  message-base directory (capacity 60)
//   1117  61  external editor command (capacity 60)
//   1374  36  sysop's full name (capacity 35)
//   1485   2  maximum pages per call, 16-bit signed
//   1487   2  yell length in seconds, 16-bit signed
constexpr size_t kPageStart = 595;
constexpr size_t kPageEnd = 601;
constexpr size_t kFkeyNotice = 607;
constexpr size_t kDisplayDirectory = 812;
constexpr size_t kMessageDirectory = 995;
constexpr size_t kExternalEditor = 1117;
constexpr size_t kSysopName = 1374;
constexpr size_t kMaxPages = 1485;
constexpr size_t kYellSeconds = 1487;

// A page time is the five character bytes of its field; the length byte is
// not looked at.
std::string PageTime(std::string_view record, size_t at) {
  std::string time;
  for (size_t i = 1; i <= 5; ++i) time += static_cast<char>(ByteAt(record, at + i));
  return time;
}

std::string Directory(std::string_view record, size_t at) {
  return WithBackslash(ToUpper(TextAt(record, at, 60)));
}

}  // namespace

BbsConfig DecodeConfigRa(std::string_view record) {
  BbsConfig config;
  config.page_start = PageTime(record, kPageStart);
  config.page_end = PageTime(record, kPageEnd);
  if (config.page_end == "00:00") config.page_end = "24:00";
  config.fkey_notice = TextAt(record, kFkeyNotice, 70);
  config.display_directory = Directory(record, kDisplayDirectory);
  config.message_directory = Directory(record, kMessageDirectory);
  std::string editor = ToUpper(Trim(TextAt(record, kExternalEditor, 60)));
  config.external_editor = editor.substr(0, editor.find(' '));
  config.sysop_name = TextAt(record, kSysopName, 35);
  config.sysop_first_name = FirstWord(config.sysop_name);
  config.max_pages = Int16At(record, kMaxPages);
  config.yell_seconds = Int16At(record, kYellSeconds);
  return config;
}

std::string EncodeConfigRa(const BbsConfig& config) {
  std::string record(kConfigRaRecordSize, '\0');
  PutTextAt(record, kPageStart, 5, config.page_start);
  PutTextAt(record, kPageEnd, 5, config.page_end);
  PutTextAt(record, kFkeyNotice, 70, config.fkey_notice);
  PutTextAt(record, kDisplayDirectory, 60, config.display_directory);
  PutTextAt(record, kMessageDirectory, 60, config.message_directory);
  PutTextAt(record, kExternalEditor, 60, config.external_editor);
  PutTextAt(record, kSysopName, 35, config.sysop_name);
  PutInt16At(record, kMaxPages, config.max_pages);
  PutInt16At(record, kYellSeconds, config.yell_seconds);
  return record;
}

BbsConfig ReadConfigRa(const Files& files, std::string_view path) {
  const std::string record = files.read_at(path, 0, kConfigRaRecordSize);
  if (record.size() < kConfigRaFieldsEnd) {
    throw HostError(error_number::kPastEndOfFile, std::string(path) + " is " + std::to_string(record.size()) +
                                                      " bytes, shorter than the fields the door reads");
  }
  return DecodeConfigRa(record);
}

}  // namespace yakka
