// PAGESTAT.RA: any text.
#include "common/files/file_error.h"
#include "common/host/pagestat.h"
#include "fuzz/fuzz_target.h"

// Writes the input to a scratch file and parses it; the parse may succeed or throw FileError 6,
// its result unused.
YAKKA_FUZZ_TARGET(pagestat) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const std::string path = yakka::fuzz::WriteScratch("PAGESTAT.RA", data);
  try {
    (void)yakka::ReadPageStat(files, path);
  } catch (const yakka::FileError& error) {
    // Any other number fails the check, and other exception types escape uncaught.
    FUZZ_CHECK(error.number() == 6);
  }
}
