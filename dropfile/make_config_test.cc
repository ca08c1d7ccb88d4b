/*
 * Checks the making of a system directory from both ends: the settings and starter texts on their
 * own, then MakeSystem on temporary directories. Results are mostly read back through the decoders
 * and readers for these files, not compared with raw bytes, so a setting counts as right when it
 * survives the round trip. The MakeSystem tests go through MakeSystemIn, because relative names
 * depend on the working directory.
 */
#include "dropfile/make_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/environment.h"
#include "common/files/files.h"
#include "common/host/config_ra.h"
#include "common/host/control_file.h"
#include "common/host/hour_messages_file.h"
#include "common/host/text.h"
#include "tests/support/temp_dir.h"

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
  // The round trip through CONFIG.RA turns directories to upper case and ends them with a
  // backslash, so the expected text differs from the setting.
  EXPECT_EQ(read.display_directory, "/SRV/BBS/TXT\\");
  EXPECT_EQ(read.message_directory, "/SRV/BBS/MSG\\");
  // Of "nano *N" the first word comes back, in upper case.
  EXPECT_EQ(read.external_editor, "NANO");
  EXPECT_EQ(read.fkey_notice, "One moment...");

  const BbsConfig defaults = DecodeConfigRa(EncodeConfigRa(DefaultNewConfig("/srv/bbs")));
  EXPECT_EQ(defaults.page_start, "00:00");
  // The default end is stored as 00:00 and comes back as 24:00; the start keeps its 00:00.
  EXPECT_EQ(defaults.page_end, "24:00");  // all day
  EXPECT_EQ(defaults.max_pages, 3);
}

TEST(MakeConfig, BadSettingsAreRefused) {
  // Each entry fails for its own reason: 40000 has five digits but exceeds 32767, "pages" has no
  // equals sign, "hours=08:00" has no dash, and 08:60 has no such minute.
  for (const char* bad : {"colour=red", "pages", "pages=-1", "pages=40000", "yell=x", "hours=8-22",
                          "hours=08:00", "hours=25:00-26:00", "hours=08:60-09:00"}) {
    BbsConfig config = DefaultNewConfig("/srv/bbs");
    EXPECT_THROW(ApplyConfigSettings(config, {bad}), std::invalid_argument) << bad;
  }
  BbsConfig config = DefaultNewConfig("/srv/bbs");
  // 36 characters are one more than the sysop name may have.
  EXPECT_THROW(ApplyConfigSettings(config, {"sysop=" + std::string(36, 'x')}), std::invalid_argument);
  // The 71-character system directory becomes the default for both directories and breaks the
  // limit of 60. Replacing both, as below, is enough, since the system directory itself is no
  // field of the configuration.
  BbsConfig deep = DefaultNewConfig("/" + std::string(70, 'd'));
  EXPECT_THROW(ApplyConfigSettings(deep, {}), std::invalid_argument);
  EXPECT_NO_THROW(ApplyConfigSettings(deep, {"display=/txt", "messages=/msg"}));
}

// The starter files as the door reads them.
TEST(MakeConfig, StarterFilesLogInTheSystemDirectoryAskAReasonAndSayTheSysopIsAway) {
  const Files files{PathResolver(Environment{})};
  const test::TempDir dir;
  dir.write("YAKKA.CTL", StarterControlFile("/srv/bbs"));
  dir.write("YAKKA.MSG", StarterHourMessages());

  DoorSettings settings = DefaultDoorSettings(dir.path() + "/", BbsConfig{});
  ReadControlFile(files, dir.file("YAKKA.CTL"), 1, settings);
  EXPECT_EQ(settings.log_file, "/srv/bbs/YAKKA.LOG");
  EXPECT_TRUE(settings.ask_reason);
  // The starter file must leave settings it does not name at their defaults.
  EXPECT_EQ(settings.yell_prompt, DefaultDoorSettings("", BbsConfig{}).yell_prompt);

  // The comment lines must not become an hour's text.
  const HourMessages messages = ReadHourMessages(files, dir.file("YAKKA.MSG"));
  for (const std::string& hour : messages.hours)
    EXPECT_EQ(hour, "Sorry, the sysop is away from the keyboard at the moment.\r\n");
}

// Runs MakeSystem with the working directory set to `cwd`.
MadeSystem MakeSystemIn(const std::string& cwd, const std::string& dir, const std::vector<std::string>& settings) {
  char before[4096];
  EXPECT_NE(getcwd(before, sizeof before), nullptr);
  EXPECT_EQ(chdir(cwd.c_str()), 0);
  struct Back {
    const char* to;
    // The working directory belongs to the whole process, so it is put back even when MakeSystem
    // throws, as one test expects. `before` is declared first and so outlives this pointer to it.
    ~Back() { EXPECT_EQ(chdir(to), 0); }
  } back{before};
  return MakeSystem(Files{PathResolver(Environment{})}, dir, settings);
}

TEST(MakeConfig, MakesTheSystemWithFullPathsAndKeepsWhatIsThere) {
  const test::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("other").c_str(), 0755), 0);
  dir.write("other/YAKKA.CTL", "REASON\r\n");

  // A relative system directory that is not there, a relative display
  // directory inside it, and a message base elsewhere.
  const std::string base = dir.file("other/msgbase");
  // "new/ra" counts from the temporary directory, but "txt" counts from new/ra, so the display
  // files go to new/ra/txt.
  const MadeSystem made = MakeSystemIn(dir.path(), "new/ra", {"display=txt", "messages=" + base});
  EXPECT_EQ(made.refused, std::vector<std::string>{});
  const std::string ra = dir.file("new/ra");
  const BbsConfig config = DecodeConfigRa(dir.read("new/ra/CONFIG.RA"));
  EXPECT_EQ(config.display_directory, ToUpper(ra + "/txt\\"));
  EXPECT_EQ(config.message_directory, ToUpper(base + "\\"));
  struct stat st {};
  for (const std::string& made_dir : {ra + "/txt", base})
    EXPECT_TRUE(stat(made_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << made_dir;
  // Unlike the directories in CONFIG.RA, the log path keeps its case.
  EXPECT_EQ(dir.read("new/ra/YAKKA.CTL"), StarterControlFile(ra));
  EXPECT_NE(dir.read("new/ra/YAKKA.CTL").find("LOGFILE " + ra + "/YAKKA.LOG\r\n"), std::string::npos);
  EXPECT_EQ(dir.read("new/ra/YAKKA.MSG"), StarterHourMessages());

  // Twice: CONFIG.RA is never overwritten.
  EXPECT_THROW(MakeSystemIn(dir.path(), ra, {}), std::runtime_error);
  // The sysop's own YAKKA.CTL stays; the missing YAKKA.MSG comes.
  const MadeSystem other = MakeSystemIn(dir.path(), dir.file("other"), {});
  EXPECT_EQ(dir.read("other/YAKKA.CTL"), "REASON\r\n");
  EXPECT_EQ(dir.read("other/YAKKA.MSG"), StarterHourMessages());
  // YAKKA.MSG is the last starter handled, so its note comes after the one that YAKKA.CTL was
  // kept.
  EXPECT_EQ(other.done.back(), "wrote " + dir.file("other/YAKKA.MSG"));
}

TEST(MakeConfig, DirectoriesThatCannotBeMadeAreNamedAndNothingIsWritten) {
  const test::TempDir dir;
  dir.write("plain", "a file where a directory should go");
  // "plain" is a file, so neither a directory below it nor one of that name can be made. The
  // system directory "ra" can be, which shows that the missing files are due to the refusals.
  const MadeSystem made =
      MakeSystemIn(dir.path(), dir.file("ra"), {"display=" + dir.file("plain/txt"), "messages=" + dir.file("plain")});
  ASSERT_EQ(made.refused.size(), 2u);
  // rfind from position 0 tests for a prefix; the system's own wording of the reason follows and
  // is left open.
  EXPECT_EQ(made.refused[0].rfind("cannot make the display-file directory " + dir.file("plain/txt") + ": ", 0), 0u)
      << made.refused[0];
  EXPECT_EQ(made.refused[1].rfind("cannot make the message-base directory " + dir.file("plain") + ": ", 0), 0u)
      << made.refused[1];
  EXPECT_FALSE(dir.exists("ra/CONFIG.RA"));
  EXPECT_FALSE(dir.exists("ra/YAKKA.CTL"));
}

}  // namespace
}  // namespace yakka
