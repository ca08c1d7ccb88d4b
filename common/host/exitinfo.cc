#include "common/host/exitinfo.h"

#include <algorithm>
#include <limits>

#include "common/files/host_fields.h"
#include "common/host/host_error.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// EXITINFO.BBS record 1, the fields the door uses (offsets from the start of
// the file; a text of capacity N is a length byte and N characters):
//    241  36  caller's full name (capacity 35)
//    277  26  city (capacity 25)
//    319  13  data phone (capacity 12)
//    332  13  home phone (capacity 12)
//    345   6  time of the last call "hh:mm" (capacity 5)
//    351   9  date of the last call "mm-dd-yy" (capacity 8)
//    360   1  attributes: bit 3 ANSI terminal, bit 6 full-screen editor
//    361   4  security flags A, B, C, D
//    373   2  security level, 16-bit unsigned
//    377   2  number of code Q      379  2  code S
//    381   2  number of code R      383  2  code T
//    387   2  minutes used                          (written back)
//    435   2  minutes left                          (written back)
//    449   2  page count                            (written back)
//    451   2  download limit in kilobytes
//    475   1  wants-chat byte, never read           (written back)
// Numbers are 16-bit signed unless noted.
constexpr size_t kFullName = 241;
constexpr size_t kCity = 277;
constexpr size_t kDataPhone = 319;
constexpr size_t kHomePhone = 332;
constexpr size_t kLastTime = 345;
constexpr size_t kLastDate = 351;
constexpr size_t kAttributes = 360;
constexpr size_t kFlags = 361;
constexpr size_t kSecurity = 373;
constexpr size_t kCodeQ = 377;
constexpr size_t kCodeS = 379;
constexpr size_t kCodeR = 381;
constexpr size_t kCodeT = 383;
constexpr size_t kMinutesUsed = 387;
constexpr size_t kMinutesLeft = 435;
constexpr size_t kPageCount = 449;
constexpr size_t kDownloadLimit = 451;
constexpr size_t kWantsChat = 475;

constexpr uint8_t kAnsiBit = 8;
constexpr uint8_t kFullScreenEditorBit = 64;

std::string Phone(std::string_view record, size_t at) {
  std::string phone = TextAt(record, at, 12);
  return phone.empty() ? "None" : phone;
}

// Bit 0 first: "X" for a set bit, "-" for a clear one.
std::string FlagString(uint8_t flags) {
  std::string text;
  for (int bit = 0; bit < 8; ++bit) text += (flags >> bit) & 1 ? 'X' : '-';
  return text;
}

// The record as stored, page count and wants-chat byte not yet decided.
CallerInfo DecodeFields(std::string_view record) {
  CallerInfo caller;
  caller.full_name = TextAt(record, kFullName, 35);
  caller.first_name = FirstWord(caller.full_name);
  caller.city = TextAt(record, kCity, 25);
  caller.data_phone = Phone(record, kDataPhone);
  caller.home_phone = Phone(record, kHomePhone);
  caller.last_time = TextAt(record, kLastTime, 5);
  caller.last_date = TextAt(record, kLastDate, 8);
  const uint8_t attributes = ByteAt(record, kAttributes);
  caller.ansi = (attributes & kAnsiBit) != 0;
  caller.full_screen_editor = caller.ansi && (attributes & kFullScreenEditorBit) != 0;
  for (size_t i = 0; i < caller.flags.size(); ++i) caller.flags[i] = FlagString(ByteAt(record, kFlags + i));
  caller.security = Uint16At(record, kSecurity);
  caller.code_q = Int16At(record, kCodeQ);
  caller.code_s = Int16At(record, kCodeS);
  caller.code_r = Int16At(record, kCodeR);
  caller.code_t = Int16At(record, kCodeT);
  caller.minutes_used = Int16At(record, kMinutesUsed);
  caller.time_total = caller.minutes_used + Int16At(record, kMinutesLeft);
  caller.page_count = Int16At(record, kPageCount);
  caller.download_limit = Int16At(record, kDownloadLimit);
  return caller;
}

std::string ReadRecord(const Files& files) {
  return files.read_at(kExitInfoName, 0, kExitInfoRecordSize);
}

// The record the caller is taken from: one that ends before the fields
// would give an empty caller, written back as zeros.
std::string ReadCallerRecord(const Files& files) {
  std::string record = ReadRecord(files);
  if (record.size() < kExitInfoFieldsEnd) {
    throw HostError(error_number::kPastEndOfFile, std::string(kExitInfoName) + " is " +
                                                      std::to_string(record.size()) +
                                                      " bytes, shorter than the fields the door reads");
  }
  return record;
}

}  // namespace

CallerInfo DecodeExitInfo(std::string_view record) {
  CallerInfo caller = DecodeFields(record);
  caller.page_count = CheckedInt16(int64_t{caller.page_count} + 1);
  caller.wants_chat = 255;
  return caller;
}

std::string PatchExitInfo(std::string_view record, const CallerInfo& caller) {
  std::string patched(record.substr(0, std::min(record.size(), kExitInfoRecordSize)));
  patched.resize(kExitInfoRecordSize, '\0');
  // The time total is kept wide so a long-timer's sum never overflows; the
  // field itself holds 16 bits.
  const int32_t left = std::clamp<int32_t>(caller.minutes_left(), std::numeric_limits<int16_t>::min(),
                                           std::numeric_limits<int16_t>::max());
  PutInt16At(patched, kMinutesUsed, caller.minutes_used);
  PutInt16At(patched, kMinutesLeft, static_cast<int16_t>(left));
  PutInt16At(patched, kPageCount, caller.page_count);
  PutByteAt(patched, kWantsChat, caller.wants_chat);
  return patched;
}

int16_t StoredPageCount(std::string_view record) { return Int16At(record, kPageCount); }

std::string EncodeExitInfo(const CallerInfo& caller) {
  std::string record(kExitInfoRecordSize, '\0');
  PutTextAt(record, kFullName, 35, caller.full_name);
  PutTextAt(record, kCity, 25, caller.city);
  PutTextAt(record, kDataPhone, 12, caller.data_phone == "None" ? "" : caller.data_phone);
  PutTextAt(record, kHomePhone, 12, caller.home_phone == "None" ? "" : caller.home_phone);
  PutTextAt(record, kLastTime, 5, caller.last_time);
  PutTextAt(record, kLastDate, 8, caller.last_date);
  uint8_t attributes = caller.ansi ? kAnsiBit : 0;
  if (caller.full_screen_editor) attributes |= kFullScreenEditorBit;
  PutByteAt(record, kAttributes, attributes);
  for (size_t i = 0; i < caller.flags.size(); ++i) {
    uint8_t flags = 0;
    for (size_t bit = 0; bit < 8 && bit < caller.flags[i].size(); ++bit)
      if (caller.flags[i][bit] == 'X') flags = static_cast<uint8_t>(flags | (1 << bit));
    PutByteAt(record, kFlags + i, flags);
  }
  PutUint16At(record, kSecurity, static_cast<uint16_t>(std::clamp<int32_t>(caller.security, 0, 0xFFFF)));
  PutInt16At(record, kCodeQ, caller.code_q);
  PutInt16At(record, kCodeS, caller.code_s);
  PutInt16At(record, kCodeR, caller.code_r);
  PutInt16At(record, kCodeT, caller.code_t);
  PutInt16At(record, kDownloadLimit, caller.download_limit);
  // The fields the door writes back come out as the door would write them.
  CallerInfo stored = caller;
  stored.wants_chat = 0;
  return PatchExitInfo(record, stored);
}

CallerInfo ReadExitInfo(const Files& files) { return DecodeExitInfo(ReadCallerRecord(files)); }

CallerInfo RereadExitInfo(const Files& files, const CallerInfo& current) {
  CallerInfo caller = DecodeFields(ReadCallerRecord(files));
  caller.wants_chat = current.wants_chat;
  return caller;
}

void WriteBackExitInfo(const Files& files, const CallerInfo& caller) {
  // The whole record is made before anything is written, so a failure leaves
  // the file as it was and a success writes all four fields at once.
  const std::string record = PatchExitInfo(ReadRecord(files), caller);
  files.write_at(kExitInfoName, 0, record);
}

}  // namespace yakka
