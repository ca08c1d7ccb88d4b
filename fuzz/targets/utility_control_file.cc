// YAKKA.CTL as the utility reads it: any text; then the text it would
// save from what it read.
#include "fuzz/fuzz_target.h"
#include "utility/control_file_reader.h"
#include "utility/control_file_writer.h"
#include "utility/utility_settings.h"

YAKKA_FUZZ_TARGET(utility_control_file) {
  const yakka::Files files{yakka::PathResolver(yakka::Environment{})};
  const std::string path = yakka::fuzz::WriteScratch("YAKKA.CTL", data);
  yakka::cfg::UtilitySettings settings;
  yakka::cfg::LoadControlFile(files, path, settings);
  FUZZ_CHECK(settings.songs.size() <= yakka::cfg::UtilitySettings::kMaxSongs);
  const std::string saved = yakka::cfg::ControlFileText(settings, yakka::LocalTime{});
  FUZZ_CHECK(saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "\r\n") == 0);
}
