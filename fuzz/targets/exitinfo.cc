// EXITINFO.BBS: any bytes as record 1; the write-back touches only its own
// four fields and gives a whole record.
#include "common/files/file_error.h"
#include "common/host/exitinfo.h"
#include "common/files/host_fields.h"
#include "fuzz/fuzz_target.h"

namespace {

bool FieldOfTheDoor(size_t at) {
  return at == 387 || at == 388 || at == 435 || at == 436 || at == 449 || at == 450 || at == 475;
}

}  // namespace

YAKKA_FUZZ_TARGET(exitinfo) {
  yakka::CallerInfo caller;
  try {
    caller = yakka::DecodeExitInfo(data);
  } catch (const yakka::FileError& error) {
    FUZZ_CHECK(error.number() == 6);  // a stored page count with no room for this run
    return;
  }
  FUZZ_CHECK(caller.full_name.size() <= 35 && caller.city.size() <= 25);
  FUZZ_CHECK(!caller.data_phone.empty() && !caller.home_phone.empty());
  for (const std::string& flags : caller.flags) FUZZ_CHECK(flags.size() == 8);
  FUZZ_CHECK(caller.wants_chat == 255);
  FUZZ_CHECK(caller.security >= 0 && caller.security <= 65535);
  FUZZ_CHECK(!caller.full_screen_editor || caller.ansi);

  const std::string patched = yakka::PatchExitInfo(data, caller);
  FUZZ_CHECK(patched.size() == yakka::kExitInfoRecordSize);
  for (size_t i = 0; i < patched.size(); ++i) {
    if (FieldOfTheDoor(i)) continue;
    FUZZ_CHECK(static_cast<uint8_t>(patched[i]) == yakka::ByteAt(data, i));
  }
  FUZZ_CHECK(yakka::Int16At(patched, 387) == caller.minutes_used);
  FUZZ_CHECK(yakka::Int16At(patched, 449) == caller.page_count);
  FUZZ_CHECK(yakka::ByteAt(patched, 475) == caller.wants_chat);
}
