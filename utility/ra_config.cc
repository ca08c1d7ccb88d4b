#include "utility/ra_config.h"

#include "common/console/command_runner.h"

namespace yakka::cfg {

std::string RaConfigCommand(const Files& files, const std::string& system_directory) {
  std::string name = system_directory + "RACONFIG";
  if (system_directory.empty() && !files.exists(name)) return "RACONFIG";
  // The directory comes from the environment: quoted, it can only name the
  // program, never add to the command.
  std::string path = files.resolve(name);
  if (path.find('/') == std::string::npos) path = "./" + path;
  return ShellQuote(path);
}

void RunRaConfig(ScreenServices& ui, const Files& files, const std::string& system_directory) {
  CellBuffer& screen = ui.screen();
  screen.fill(1, 1, kScreenRows, kScreenCols, ' ', MakeAttr(7, 0));
  screen.set_cursor(1, 1);
  ui.terminal().present();
  ui.terminal().run_command(RaConfigCommand(files, system_directory));
}

}  // namespace yakka::cfg
