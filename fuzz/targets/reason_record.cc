// YAKKA.RSN as the resident viewer reads it: any bytes, in memory and
// through the file.
#include "common/files/path_resolver.h"
#include "fuzz/fuzz_target.h"
#include "common/reason_record.h"
#include "resident/reason_file.h"

YAKKA_FUZZ_TARGET(reason_record) {
  yakka::ReasonLines lines = yakka::DecodeReasonRecord(data);
  FUZZ_CHECK(lines.first.size() == yakka::kReasonLineWidth);
  FUZZ_CHECK(lines.second.size() == yakka::kReasonLineWidth);

  yakka::fuzz::WriteScratch("YAKKA.RSN", data);
  const yakka::PathResolver resolver{yakka::Environment{}};
  yakka::ReasonLines from_file = yakka::ReadReasonFile(resolver, yakka::fuzz::ScratchDir() + "/");
  FUZZ_CHECK(from_file.first == lines.first && from_file.second == lines.second);
}
