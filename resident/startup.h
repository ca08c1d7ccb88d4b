// yakkatsr from start to end: the version line, then install, remove or
// pop up as the command line asks.
#pragma once

namespace yakka {

// The exit status: 0, but for a --pop that found no copy to ask or no
// screen to show the reason on.
int RunYakkatsr(int argc, char** argv);

}  // namespace yakka
