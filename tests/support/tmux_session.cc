/*
 * Runs a program inside a tmux server of its own and lets a test type at it and read its screen.
 * Keys and screens go through separate tmux commands, which Run() starts and which find the server
 * by socket_. The program's end is learned from a file instead: the wrapping shell writes the exit
 * status to status_file_, and running() and wait_exit() look there.
 */
#include "tests/support/tmux_session.h"

#include "tests/support/process.h"
#include "tests/support/run_directory.h"
#include "tests/support/screen_picture.h"
#include "tests/support/temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace yakka::test {
namespace {

// Only a failed popen() throws. The command's own exit status is dropped, so callers judge by the
// text it printed.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Together with the process id this gives each session its own socket name, so that test programs
// running side by side do not share a server.
std::atomic<int> session_counter{0};

}  // namespace

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Empty text becomes '' and still counts as an
// argument.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

TmuxSession::TmuxSession(const std::string& command,
                         const std::map<std::string, std::string>& env,
                         const std::string& workdir, int cols, int rows) {
  UseProcessRunDirectory();
  socket_ = "yakka-test-" + std::to_string(getpid()) + "-" + std::to_string(session_counter++);
  // tmux does not always reap a program that ends as its terminal closes, so
  // the wrapping shell records the exit status itself.
  status_dir_ = MakeScratchDirectory("yakka-tmux");
  status_file_ = status_dir_ + "/status";
  // command goes in unquoted, so the shell splits it into words. The finished line is quoted twice
  // below, once for the shell of popen() and once for the sh -c that tmux starts.
  std::string inner = "cd " + ShellQuote(workdir) + " && env";
  for (const auto& [k, v] : env) inner += " " + ShellQuote(k + "=" + v);
  // The semicolon records a failure too, even that of the cd. mv within one directory is a rename,
  // so status_file_ appears with its content complete, and running() can go by its existence
  // alone.
  inner += " " + command + "; echo $? > " + ShellQuote(status_file_ + ".tmp") + " && mv " +
           ShellQuote(status_file_ + ".tmp") + " " + ShellQuote(status_file_);
  // A fresh server with no user config; remain-on-exit keeps the last screen.
  std::string cmd = "tmux -L " + socket_ + " -f /dev/null new-session -d -x " +
                    std::to_string(cols) + " -y " + std::to_string(rows) +
                    " -e TERM=tmux-256color " + ShellQuote("sh -c " + ShellQuote(inner)) +
                    " \\; set -g remain-on-exit on \\; set -sg escape-time 10"
                    " \\; set -g status off 2>&1";
  std::string out = Run(cmd);
  if (!out.empty() && out.find("error") != std::string::npos)
    throw std::runtime_error("tmux: " + out);
  // The window size follows the session size only with status off.
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  // Asked for now because the destructor needs the path after the server has gone.
  socket_path_ = tmux("display-message -p '#{socket_path}'");
  while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  // tmux leaves its socket file behind after kill-server.
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(status_dir_, ignored);
}

std::string TmuxSession::tmux(const std::string& args) const {
  return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

// keys reaches the shell unquoted, so "Up Enter" is two key names. send_literal() quotes its text
// and passes -l, so there "Enter" is typed as five letters.
void TmuxSession::send_keys(const std::string& keys) { tmux("send-keys -t 0 " + keys); }

void TmuxSession::send_literal(const std::string& text) {
  tmux("send-keys -t 0 -l " + ShellQuote(text));
}

std::vector<std::string> TmuxSession::screen() const {
  std::vector<std::string> rows;
  std::istringstream in(tmux("capture-pane -p -t 0"));
  std::string line;
  while (std::getline(in, line)) rows.push_back(line);
  return rows;
}

std::string TmuxSession::screen_text() const { return tmux("capture-pane -p -t 0"); }

std::string TmuxSession::screen_with_attributes() const {
  return tmux("capture-pane -p -e -t 0");
}

void TmuxSession::save_picture(const std::string& path) const {
  const std::string columns = tmux("display -p -t 0 '#{pane_width}'");
  WriteFile(path, ScreenPicture(screen_with_attributes(), std::atoi(columns.c_str())));
}

bool TmuxSession::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (screen_text().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

bool TmuxSession::running() const { return access(status_file_.c_str(), F_OK) != 0; }

// Returns -1 when no status could be read in time. The time is checked first, so a timeout of 0
// gives -1 without a look at the file.
int TmuxSession::wait_exit(std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (FILE* f = fopen(status_file_.c_str(), "r")) {
      int status = -1;
      int got = fscanf(f, "%d", &status);
      fclose(f);
      if (got == 1) return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return -1;
}

// Reads the shell's first child from /proc. The result is -1 when tmux gives no number, the shell
// is gone or it has no child.
int TmuxSession::pane_pid() const {
  std::string pid = tmux("display-message -p -t 0 '#{pane_pid}'");
  if (pid.empty() || !isdigit(static_cast<unsigned char>(pid[0]))) return -1;
  // The pane runs the wrapping shell; the program is its child.
  const std::string shell = std::to_string(std::stoi(pid));
  FILE* f = fopen(("/proc/" + shell + "/task/" + shell + "/children").c_str(), "r");
  if (!f) return -1;
  int child = -1;
  if (fscanf(f, "%d", &child) != 1) child = -1;
  fclose(f);
  return child;
}

}  // namespace yakka::test
