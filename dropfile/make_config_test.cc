#include "dropfile/make_config.h"

#include <gtest/gtest.h>

#include "door/host/config_ra.h"

namespace yakka {
namespace {

TEST(MakeConfig, SettingsReachTheFieldsTheDoorReads) {
  BbsConfig config = DefaultNewConfig("/srv/bbs");
  ApplyConfigSettings(config, {"sysop=Jay Sysop", "hours=08:00-22:30", "pages=5", "yell=20",
                               "display=/srv/bbs/txt", "messages=/srv/bbs/msg", "editor=nano *N",
                               "notice=One moment..."});
  const BbsConfig read = DecodeConfigRa(EncodeConfigRa(config));
  EXPECT_EQ(read.sysop_name, "Jay Sysop");
  EXPECT_EQ(read.page_start, "08:00");
  EXPECT_EQ(read.page_end, "22:30");
  EXPECT_EQ(read.max_pages, 5);
  EXPECT_EQ(read.yell_seconds, 20);
  EXPECT_EQ(read.display_directory, "/SRV/BBS/TXT\\");
  EXPECT_EQ(read.message_directory, "/SRV/BBS/MSG\\");
  EXPECT_EQ(read.external_editor, "NANO");
  EXPECT_EQ(read.fkey_notice, "One moment...");

  const BbsConfig defaults = DecodeConfigRa(EncodeConfigRa(DefaultNewConfig("/srv/bbs")));
  EXPECT_EQ(defaults.page_start, "00:00");
  EXPECT_EQ(defaults.page_end, "24:00");  // all day
  EXPECT_EQ(defaults.max_pages, 3);
}

TEST(MakeConfig, BadSettingsAreRefused) {
  for (const char* bad : {"colour=red", "pages", "pages=-1", "pages=40000", "yell=x", "hours=8-22",
                          "hours=08:00", "hours=25:00-26:00", "hours=08:60-09:00"}) {
    BbsConfig config = DefaultNewConfig("/srv/bbs");
    EXPECT_THROW(ApplyConfigSettings(config, {bad}), std::invalid_argument) << bad;
  }
  BbsConfig config = DefaultNewConfig("/srv/bbs");
  EXPECT_THROW(ApplyConfigSettings(config, {"sysop=" + std::string(36, 'x')}), std::invalid_argument);
  BbsConfig deep = DefaultNewConfig("/" + std::string(70, 'd'));
  EXPECT_THROW(ApplyConfigSettings(deep, {}), std::invalid_argument);
  EXPECT_NO_THROW(ApplyConfigSettings(deep, {"display=/txt", "messages=/msg"}));
}

}  // namespace
}  // namespace yakka
