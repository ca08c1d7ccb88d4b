// YAKKACFG: the sysop's configuration utility for the door's YAKKA.CTL.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/command_line_options.h"
#include "common/console/console.h"
#include "common/environment.h"
#include "common/files/file_error.h"
#include "common/files/files.h"
#include "common/speaker/speaker.h"
#include "common/files/system_directory.h"
#include "utility/console_terminal.h"
#include "utility/main_menu.h"

namespace {

constexpr const char* kUtilityUsage =
    "usage: yakkacfg\n"
    "       yakkacfg --version | --help\n"
    "  Edits the door's YAKKA.CTL in the system directory RA names (or the\n"
    "  current directory), on the terminal it runs on.\n";

}  // namespace

// Builds the console, speaker, terminal and screen services, each on the ones before, and hands
// them to RunUtility. The exit status is 0 after a normal end or a stop request, and 1 without a
// terminal or after an error.
int main(int argc, char** argv) {
  using namespace yakka;
  // Answered before the console is opened, so help and version need no terminal.
  if (AnswerHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc), "yakkacfg", kUtilityUsage)) return 0;
  using namespace yakka::cfg;
  Environment env = Environment::FromProcess();
  std::unique_ptr<Console> console = OpenConsole();
  if (console->input_fd() < 0) {
    console->close("YAKKACFG: a terminal is needed to run the configuration utility");
    return 1;
  }
  SystemClock clock;
  std::unique_ptr<Speaker> speaker =
      OpenSpeaker(env.get("YAKKA_SPEAKER").value_or(""), console->tty_fd(), clock);
  ConsoleTerminal terminal(*console, *speaker, clock);
  ScreenServices ui(terminal);
  Files files{PathResolver(env)};
  UtilityContext context{ui, files, FindSystemDirectory(env), UtilitySettings{}};

  // Errors only fill this text; it is handed over when the console is closed, after the menus have
  // ended.
  std::string farewell;
  int status = 0;
  try {
    RunUtility(context);
  } catch (const StopRequested&) {
    // Ended from outside: nothing is written.
  } catch (const FileError& e) {
    farewell = std::string("YAKKACFG: ") + e.what() + " (error " + std::to_string(e.number()) + ")";
    status = 1;
  } catch (const std::exception& e) {
    farewell = std::string("YAKKACFG: ") + e.what();
    status = 1;
  }
  // The speaker was opened on the console's terminal, so it is silenced while that is still open.
  speaker->silence();
  console->close(farewell);
  return status;
}
