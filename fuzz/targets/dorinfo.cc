// DORINFO1.DEF: any text, read through the door's line reader.
#include "common/files/file_error.h"
#include "common/host/dorinfo.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(dorinfo) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const std::string path = yakka::fuzz::WriteScratch("DORINFO1.DEF", data);
  try {
    yakka::DorinfoLine line = yakka::DecodeDorinfo(files.read_first_lines(path, 5));
    FUZZ_CHECK(line.port >= 0 && line.port <= 9);  // one character's value
  } catch (const yakka::FileError& error) {
    FUZZ_CHECK(error.number() == 62 || error.number() == 6);
  }
}
