// The doors a test starts offer their consoles in a directory of this test
// process, never in the machine's /run/yakka, so that runs at once stay
// apart. Every helper that starts programs calls this first.
#pragma once

namespace yakka::test {

// Sets YAKKA_RUN (unless the test run has it already) to a scratch
// directory removed when the process ends, TMUX_TMPDIR too unless set.
void UseProcessRunDirectory();

}  // namespace yakka::test
