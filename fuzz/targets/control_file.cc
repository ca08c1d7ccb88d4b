// YAKKA.CTL as the door reads it: any text, on any weekday.
#include "common/files/file_error.h"
#include "common/host/control_file.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(control_file) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const int today = data.empty() ? 1 : static_cast<uint8_t>(data[0]) % 7 + 1;
  const std::string path = yakka::fuzz::WriteScratch("YAKKA.CTL", data);
  yakka::BbsConfig bbs;
  bbs.page_start = "08:00";
  bbs.page_end = "24:00";
  yakka::DoorSettings settings = yakka::DefaultDoorSettings(yakka::fuzz::ScratchDir() + "/", bbs);
  try {
    yakka::ReadControlFile(files, path, today, settings);
  } catch (const yakka::FileError& error) {
    FUZZ_CHECK(error.number() == 6);  // a number that does not fit its field
    return;
  }
  FUZZ_CHECK(settings.songs.size() <= yakka::DoorSettings::kMaxSongs);
  FUZZ_CHECK(!settings.song_directory.empty());
  FUZZ_CHECK(settings.song_directory.back() == '\\' || settings.song_directory.back() == '/');
}
