/*
 * Takes yakkaweb from its arguments to its exit status. RunYakkaweb() parses the command line,
 * fills in the default paths, then either stores an account with AddUser() or runs the server with
 * Serve(). Serve() checks the log, the accounts and the TLS files before it builds the server, so
 * a bad setting ends the start with a message and status 1. Once the server has started, signal
 * handlers are set and run() is given the flag that SIGTERM and SIGINT raise.
 */
#include "web/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "common/clock.h"
#include "common/command_line_options.h"
#include "common/environment.h"
#include "web/accounts.h"
#include "web/command_line.h"
#include "web/door_sockets.h"
#include "web/messages_api.h"
#include "web/password_prompt.h"
#include "web/request_log.h"
#include "web/tls_files.h"
#include "web/web_server.h"

namespace yakka {

namespace {

// A handler may interrupt the program at any point, so it only sets this flag, of a type that can
// be written safely there.
volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }
// Empty, but it must be installed: the default action of SIGHUP would end the process.
void OnLogRotated(int) {}

std::string DefaultAccountsPath(const Environment& env) {
  std::string config;
  // A variable that is set but empty counts as missing. With only HOME=/home/u the result is
  // /home/u/.config/yakka/yakkaweb.accounts.
  if (auto xdg = env.get("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    config = *xdg;
  } else if (auto home = env.get("HOME"); home && !home->empty()) {
    config = *home + "/.config";
  } else {
    config = ".";
  }
  return config + "/yakka/yakkaweb.accounts";
}

// The page's files sit in share/yakka/web beside the program's bin/, in
// the build tree as in an installation.
std::string DefaultAssetsDir() {
  char exe[PATH_MAX];
  // readlink() adds no terminating zero, so the string is built from the returned length. From
  // /opt/y/bin/yakkaweb, cutting twice at the last slash leaves /opt/y, giving
  // /opt/y/share/yakka/web.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    std::string bin = path.substr(0, path.rfind('/'));
    std::string prefix = bin.substr(0, bin.rfind('/'));
    std::string dir = prefix + "/share/yakka/web";
    struct stat st{};
    // The directory is used only if it holds index.html; otherwise the path set at build time is
    // returned.
    if (::stat((dir + "/index.html").c_str(), &st) == 0) return dir;
  }
  return YAKKAWEB_INSTALL_ASSETS;
}

// The accounts file's directory is made private when missing.
void MakeParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  // Ends the recursion at a bare file name or at the root. Parents come first, because mkdir()
  // makes only one level.
  if (slash == std::string::npos || slash == 0) return;
  std::string dir = path.substr(0, slash);
  MakeParentDirectory(dir);
  ::mkdir(dir.c_str(), 0700);
}

int AddUser(const WebCommand& command) {
  std::string error;
  // Checked before the prompt, so nobody types a password for a file that cannot be stored.
  if (!AccountsFileStorable(command.settings.accounts_path, &error)) {
    std::cerr << "yakkaweb: " << error << "\n";
    return 1;
  }
  std::optional<std::string> password = ReadNewPassword(&error);
  if (!password) {
    std::cerr << "yakkaweb: " << error << "\n";
    return 1;
  }
  std::string hash = HashPassword(*password);
  // An empty hash is how HashPassword() reports failure, and it must not reach the accounts file.
  if (hash.empty()) {
    std::cerr << "yakkaweb: The password could not be hashed\n";
    return 1;
  }
  MakeParentDirectory(command.settings.accounts_path);
  if (!StoreAccount(command.settings.accounts_path, {command.add_user, hash, command.read_only}, &error)) {
    std::cerr << "yakkaweb: " << error << "\n";
    return 1;
  }
  std::cout << "Account " << command.add_user << (command.read_only ? " (read-only)" : "") << " saved in "
            << command.settings.accounts_path << "\n";
  return 0;
}

int Serve(const WebCommand& command, const Environment& env) {
  std::string error;
  if (!command.settings.log_path.empty()) {
    // Opened once just to test it, creating it if needed. Later log writes here ignore their
    // result, so this is where a bad path gets a message.
    int fd = ::open(command.settings.log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
      std::cerr << "yakkaweb: Cannot write the log " << command.settings.log_path << ": "
                << std::strerror(errno) << "\n";
      return 1;
    }
    ::close(fd);
  }
  std::optional<AccountList> accounts = LoadAccounts(command.settings.accounts_path, &error);
  if (!accounts) {
    std::cerr << "yakkaweb: " << error << "\n";
    // The hint depends on the wording of LoadAccounts() errors, so the two must be changed
    // together.
    if (error.starts_with("Cannot read") || error.find("holds no account") != std::string::npos) {
      std::cerr << "Make an account first: yakkaweb --add-user NAME\n";
    }
    return 1;
  }
  if (!command.settings.tls_certificate.empty() &&
      !CheckTlsFiles(command.settings.tls_certificate, command.settings.tls_key, &error)) {
    std::cerr << "yakkaweb: " << error << "\n";
    return 1;
  }
  // The log keeps a reference to the clock, so the clock is declared first and destroyed after it.
  SystemClock clock;
  RequestLog log(command.settings.log_path, clock);
  DoorSockets doors(env, log);
  WebServer server(command.settings, std::move(*accounts), doors, clock, log);
  ReadingApi reading(env, clock);
  reading.warn_to(log);
  server.serve_reading(reading);
  if (!server.start(&error)) {
    std::cerr << "yakkaweb: " << error << "\n";
    return 1;
  }
  std::string address = command.settings.listen_address;
  // An IPv6 address needs brackets in a URL, or its colons would run into the port: ::1 becomes
  // [::1].
  if (address.find(':') != std::string::npos) address = "[" + address + "]";
  struct stat st{};
  // The mask covers the read bits of group and others, so mode 0640 warns and 0600 does not.
  if (::stat(command.settings.accounts_path.c_str(), &st) == 0 && (st.st_mode & 0044) != 0) {
    log.write("Web warning: others may read " + LogValue(command.settings.accounts_path) +
              " (chmod 600 it)");
  }
  const char* scheme = command.settings.tls_certificate.empty() ? "http" : "https";
  log.write(std::string("Web listening on ") + scheme + "://" + address + ":" +
            std::to_string(server.port()) + "/");

  // Writing to a connection the browser has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction stop{};
  // The flags stay zero, without SA_RESTART, so a signal can interrupt a blocking wait and the
  // stop flag be seen.
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  // A rotation's SIGHUP: the log is opened by name for every line, so the
  // next line already goes to the new file; the server goes on.
  struct sigaction rotated = stop;
  rotated.sa_handler = OnLogRotated;
  sigaction(SIGHUP, &rotated, nullptr);
  server.run(g_stop);
  log.write("Web stopped");
  return 0;
}

}  // namespace

int RunYakkaweb(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<WebCommand> command = ParseWebCommandLine(args, &error);
  if (!command) return UsageError("yakkaweb", error, kWebUsage);
  if (command->help) {
    std::cout << kWebUsage;
    return 0;
  }
  if (command->version) {
    std::cout << VersionLine("yakkaweb");
    return 0;
  }
  Environment env = Environment::FromProcess();
  // An empty path means none was given. This must come before the branch below, as AddUser() and
  // Serve() both use it.
  if (command->settings.accounts_path.empty()) {
    command->settings.accounts_path = DefaultAccountsPath(env);
  }
  if (command->settings.assets_dir.empty()) command->settings.assets_dir = DefaultAssetsDir();
  if (!command->add_user.empty()) return AddUser(*command);
  return Serve(*command, env);
}

}  // namespace yakka
