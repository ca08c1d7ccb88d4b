// DOOR32.SYS and DOOR.SYS: any text, by either name. A file is taken or
// refused with a message naming its line; nothing else may escape.
#include "common/files/files.h"
#include "dropfile/drop_files.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(drop_files) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
    const std::string path = yakka::fuzz::WriteScratch(name, data);
    try {
      const yakka::DropInfo info = yakka::ParseDropFile(path, files.read_lines(path));
      FUZZ_CHECK(!info.caller_name.empty());
      FUZZ_CHECK(info.security >= 0 && info.security <= 65535);
    } catch (const yakka::DropFileError& error) {
      FUZZ_CHECK(std::string(error.what()).rfind(path + " line ", 0) == 0);
    }
  }
}
