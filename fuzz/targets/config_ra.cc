// CONFIG.RA: any bytes as the host's first record.
#include "common/host/config_ra.h"
#include "fuzz/fuzz_target.h"

YAKKA_FUZZ_TARGET(config_ra) {
  // No exception is caught here, so input of any length must decode to a usable config.
  yakka::BbsConfig config = yakka::DecodeConfigRa(data);
  FUZZ_CHECK(config.page_start.size() == 5);
  FUZZ_CHECK(config.page_end.size() == 5 && config.page_end != "00:00");
  FUZZ_CHECK(config.fkey_notice.size() <= 70);
  FUZZ_CHECK(config.sysop_name.size() <= 35);
  FUZZ_CHECK(config.sysop_first_name.size() <= config.sysop_name.size());
  FUZZ_CHECK(config.external_editor.find(' ') == std::string::npos);
  for (const std::string* dir : {&config.display_directory, &config.message_directory}) {
    // The empty test comes first because back() on an empty string is undefined.
    FUZZ_CHECK(!dir->empty() && (dir->back() == '\\' || dir->back() == '/'));
    FUZZ_CHECK(dir->size() <= 61);
  }
}
