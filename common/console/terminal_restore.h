// Signal handling that keeps the sysop's terminal usable on every way out.
// Stop signals (TERM, HUP, INT, QUIT) only raise a flag that the programs'
// loops turn into an orderly end; crash signals put the terminal back with
// async-signal-safe writes and then die as the signal would have made them.
#pragma once

#include <termios.h>

#include <string_view>

namespace yakka {

// Installs the handlers (again: later calls replace the restore data) and
// ignores SIGPIPE and SIGXFSZ (a write past the file-size limit fails). `saved` are the terminal modes of `tty_fd` from before
// the program changed them (nullptr for none); `restore` is what to write
// on standard output to leave the full-screen mode (at most 1 KiB is kept).
void InstallSignalHandlers(int tty_fd, const termios* saved, std::string_view restore);
// The terminal has been restored the orderly way: a crash has nothing
// left to undo.
void ClearCrashRestore();

// From now on a SIGHUP the kernel sends for a hang-up of the controlling
// terminal is not a stop; one sent with kill() still is. For a program
// whose terminal is nobody's keyboard (a host's pty it does not use).
void IgnoreTerminalHangUps();

bool StopRequested();
// The signal that asked first; 0 when none did (or RequestStop did).
int StopSignal();
void RequestStop();
// True once after each change of the terminal's size.
bool TakeResize();

}  // namespace yakka
