/*
 * Finds the width for wrapping and sends text to standard output, either whole and perhaps through
 * a pager, or in pieces, where a failed write is remembered until finish() reports it.
 */
#include "messages/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace yakka {

size_t OutputWidth() {
  struct winsize size {};
  // One column is left free, so 80 gives 79; a width of 1 would leave 0 and takes the default
  // instead.
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
    return static_cast<size_t>(size.ws_col - 1);
  return 79;
}

bool WriteOutput(const std::string& text, bool page) {
  if (page && isatty(STDOUT_FILENO)) {
    const char* pager = getenv("PAGER");
    // The sysop's own pager, from the sysop's own environment.
    const std::string command = pager != nullptr && *pager != '\0' ? pager : "less";
    if (getenv("LESS") == nullptr) setenv("LESS", "FRX", 1);
    signal(SIGPIPE, SIG_IGN);  // quitting the pager early is no error
    if (FILE* pipe = popen(command.c_str(), "w")) {
      fwrite(text.data(), 1, text.size(), pipe);
      if (pclose(pipe) != -1) return true;
    }
  }
  return fwrite(text.data(), 1, text.size(), stdout) == text.size() && fflush(stdout) == 0;
}

void StreamedOutput::write(std::string_view text) {
  // After one failure nothing more is written, so the output has no gap in its middle.
  if (!failed_ && fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed_ = true;
}

bool StreamedOutput::finish() { return fflush(stdout) == 0 && !failed_; }

}  // namespace yakka
