#include "door/startup_sysop_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "door/startup_caller_terminal.h"

namespace yakka {

namespace {

constexpr unsigned kVirtualConsoleMajor = 4;  // tty0..tty63; ttyS* start at minor 64
constexpr unsigned kLastVirtualConsole = 63;

// Programs whose children are sessions on a terminal in front of a person
// logged in at this machine. Names as the kernel keeps them: 15 bytes.
constexpr std::array<std::string_view, 26> kTerminalPrograms = {
    "tmux: server", "tmux",          "screen",          "SCREEN",        "xterm",
    "gnome-terminal-", "konsole",    "kitty",           "alacritty",     "foot",
    "wezterm-gui",  "urxvt",         "rxvt",            "xfce4-terminal", "mate-terminal",
    "lxterminal",   "tilix",         "terminator",      "qterminal",     "kgx",
    "ptyxis-agent", "mosh-server",   "st",              "sakura",        "terminology",
    "ghostty",
};

// Programs that start a person's login session; the session counts only
// when its leader is an interactive login shell, not a BBS run as the
// account's shell or as a forced command.
constexpr std::array<std::string_view, 3> kLoginPrograms = {"sshd", "sshd-session", "login"};
constexpr std::array<std::string_view, 14> kLoginShells = {
    "sh", "bash", "dash", "zsh", "fish", "ksh", "mksh", "ksh93", "oksh", "tcsh", "csh", "yash", "posh", "elvish",
};

template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "-bash" or "-/bin/bash" as login and sshd start a login shell.
bool IsLoginShell(std::string_view argv0) {
  if (!argv0.starts_with('-')) return false;
  argv0.remove_prefix(1);
  if (const size_t slash = argv0.rfind('/'); slash != std::string_view::npos) argv0.remove_prefix(slash + 1);
  return IsOneOf(argv0, kLoginShells);
}

std::string Described(const ProcessEntry& process, int pid) {
  return (process.name.empty() ? std::string("a program") : process.name) + " (process " + std::to_string(pid) + ")";
}

// A login shell is the sysop's only when nothing but shells (the sysop's
// own scripts) started the door from it: a BBS run from the account's
// profile, without exec, relays its caller on that same terminal. Empty
// when so; else the program in between.
constexpr int kDeepestChain = 64;
std::string ProgramBetween(const ProcessTable& processes, int door, int leader) {
  const std::optional<ProcessEntry> self = processes.find(door);
  if (!self) return "the door's process " + std::to_string(door) + ", which cannot be read,";
  int pid = self->parent;
  for (int depth = 0; pid != leader && depth < kDeepestChain; ++depth) {
    const std::optional<ProcessEntry> process = processes.find(pid);
    if (!process) return "process " + std::to_string(pid) + ", which cannot be read,";
    if (!IsOneOf(process->name, kLoginShells)) return Described(*process, pid);
    pid = process->parent;
  }
  return pid == leader ? "" : "a chain of more than " + std::to_string(kDeepestChain) + " shells";
}

}  // namespace

DoorTerminal DescribeTerminal(int fd) {
  DoorTerminal terminal;
  char name[256] = {};
  terminal.name = ttyname_r(fd, name, sizeof name) == 0 ? name : "the door's terminal";
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) {
    terminal.virtual_console =
        major(status.st_rdev) == kVirtualConsoleMajor && minor(status.st_rdev) <= kLastVirtualConsole;
  }
  if (const pid_t session = tcgetsid(fd); session > 0) terminal.session = session;
  return terminal;
}

std::string WhyTerminalIsNotTheSysops(const Environment& env, const DoorTerminal& terminal,
                                      const ProcessTable& processes, int door) {
  if (env.get("YAKKA_LOCAL_CONSOLE") == "yes" || terminal.virtual_console) return "";
  if (!terminal.session)
    return terminal.name + " is not the door's controlling terminal, so nothing shows it is the sysop's";
  const int leader_pid = *terminal.session;
  const std::optional<ProcessEntry> leader = processes.find(leader_pid);
  if (!leader) return "the session of " + terminal.name + " (process " + std::to_string(leader_pid) + ") cannot be read";
  const std::optional<ProcessEntry> starter = processes.find(leader->parent);
  if (!starter)
    return "the session of " + terminal.name + " was started by process " + std::to_string(leader->parent) +
           ", which cannot be read";
  if (IsOneOf(starter->name, kTerminalPrograms)) return "";
  if (IsOneOf(starter->name, kLoginPrograms)) {
    if (!IsLoginShell(leader->argv0))
      return "the session of " + terminal.name + " is " + Described(*leader, leader_pid) + " under " +
             starter->name + ", not a sysop's login shell";
    if (door == leader_pid) return "";
    const std::string between = ProgramBetween(processes, door, leader_pid);
    if (between.empty()) return "";
    return "the door on " + terminal.name + " was started by " + between + " under the login shell of " +
           starter->name + ", not by the sysop's shell";
  }
  return "the session of " + terminal.name + " was started by " + Described(*starter, leader->parent) +
         ", not by a sysop's login or terminal";
}

std::string NoLocalConsoleLog(const Environment& env, const Files& files, const ProcessTable& processes) {
  if (CallerIsOnDoorTerminal(env, files)) return kNoLocalConsoleLog;
  // The local console needs both ends on a terminal; without them it is
  // headless anyway.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "";
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    const std::string why = WhyTerminalIsNotTheSysops(env, DescribeTerminal(fd), processes, getpid());
    if (!why.empty()) return "No local console: " + why + "; the sysop answers with yakkacon";
  }
  return "";
}

}  // namespace yakka
