#include "utility/first_control_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace yakka::cfg {
namespace {

TEST(FirstControlFileTest, LogsInTheSystemDirectoryByItsFullName) {
  const std::string here = std::filesystem::current_path().string();
  const struct {
    std::string system_directory;
    std::string log_file;
  } cases[] = {
      {"/srv/bbs/", "/srv/bbs/YAKKA.LOG"},
      {"C:\\RA\\", "C:\\RA\\YAKKA.LOG"},  // the door maps the drive
      {"", here + "/YAKKA.LOG"},          // RA unset: the working directory
      {"bbs/../ra/", here + "/ra/YAKKA.LOG"},
  };
  for (const auto& c : cases) {
    UtilitySettings settings = FirstControlFileSettings(c.system_directory);
    EXPECT_EQ(settings.log_file, c.log_file) << c.system_directory;
    // Everything else as the utility's defaults: no reason asked.
    settings.log_file = UtilitySettings{}.log_file;
    EXPECT_EQ(settings, UtilitySettings{});
  }
}

}  // namespace
}  // namespace yakka::cfg
