// Runs a program in its own tmux server, in an 80 x 25 window, so that a
// test can type at it (send-keys) and read its screen (capture-pane) as a
// sysop would.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace yakka::test {

class TmuxSession {
 public:
  // Starts `command` (run by /bin/sh) in `workdir` with `env` added to the
  // environment. The pane stays after the program ends so its last screen
  // and exit status can be read.
  TmuxSession(const std::string& command, const std::map<std::string, std::string>& env,
              const std::string& workdir, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names or literal text ("Escape", "M-p", "F1", "C-c").
  void send_keys(const std::string& keys);
  void send_literal(const std::string& text);
  // The visible screen, one string per row (UTF-8).
  std::vector<std::string> screen() const;
  std::string screen_text() const;  // rows joined by '\n'
  // Screen with escape sequences for attributes (capture-pane -e).
  std::string screen_with_attributes() const;
  // The screen with its colours as an SVG picture, written to `path`.
  void save_picture(const std::string& path) const;
  // Waits until `text` shows anywhere on the screen.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the program has ended; its exit status, or -1 on time-out.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool running() const;
  // The program's process id (the child of the pane's wrapping shell).
  int pane_pid() const;
  // After the program ended: what the terminal showed on its normal screen
  // (the alternate screen left), i.e. the pane's contents at the end.
  std::string tmux(const std::string& args) const;  // runs a tmux command on this server

 private:
  std::string socket_;
  std::string socket_path_;  // the server's socket file, removed at the end
  // The wrapping shell writes the exit status in a directory of its own,
  // removed at the end: a shell killed late then leaves nothing behind.
  std::string status_dir_;
  std::string status_file_;
};

// `text` quoted for /bin/sh.
std::string ShellQuote(const std::string& text);

}  // namespace yakka::test
