// yakkatsr: stays in the background and shows the last reason for chat on
// the two bottom rows of the console on Alt+Space.
//
//   yakkatsr [seconds]   install (display time, default 3)
//   yakkatsr /U          remove the installed copy
//   yakkatsr --pop       pop up now, for any other key binding
//
// Environment: RA the system directory (holds YAKKA.RSN); YAKKATSR_SCREEN a
// screen file in the /dev/vcsa layout (default /dev/vcsa, the foreground
// console); YAKKATSR_KEYBOARD the keyboard's input device (default the
// keyboards in /dev/input/by-path; empty for none); YAKKATSR_ID another
// identifier for the socket, to keep a test copy apart from the sysop's.
#include <string>
#include <vector>

#include "common/command_line_options.h"
#include "resident/startup.h"

namespace {

constexpr const char* kResidentUsage =
    "usage: yakkatsr [SECONDS]   install; the reason shows for SECONDS (default 3)\n"
    "       yakkatsr /U          remove the installed copy\n"
    "       yakkatsr --pop       pop up now, for any other key binding\n"
    "       yakkatsr --version | --help\n"
    "  The installed copy shows the last reason for chat (YAKKA.RSN in the system\n"
    "  directory RA names) on Alt+Space.\n";

}  // namespace

int main(int argc, char** argv) {
  if (yakka::AnswerHelpOrVersion(std::vector<std::string>(argv + 1, argv + argc), "yakkatsr", kResidentUsage))
    return 0;
  return yakka::RunYakkatsr(argc, argv);
}
