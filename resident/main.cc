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
#include "resident/startup.h"

int main(int argc, char** argv) { return yakka::RunYakkatsr(argc, argv); }
