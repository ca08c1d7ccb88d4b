/*
 * Runs the web server as a child process and drives its pages through a browser. The constructor
 * makes the account, starts the server and reads its port from the log, so url() is of use only
 * after that. The page helpers report failures without stopping the test.
 */
#include "tests/support/yakkaweb_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/child_launch.h"
#include "tests/support/process.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {

Yakkaweb::Yakkaweb(const TempDir& dir, const std::string& system_dir, const std::string& run_dir) : dir_(dir) {
  const std::string web = std::string(YAKKA_BIN_DIR) + "/yakkaweb";
  const std::string run = run_dir.empty() ? dir.file("run") : run_dir;
  // Goes in on standard input, which keeps the password off the command line.
  dir.write("password", std::string(kWebPassword) + "\n");
  const CommandResult made = RunCommand(ShellQuote(web) + " --add-user " + kWebSysop + " --accounts " +
                                        ShellQuote(dir.file("accounts")) + " < " + ShellQuote(dir.file("password")));
  EXPECT_EQ(made.status, 0) << made.out;
  pid_ = StartChild({.argv = {web, "--listen", "127.0.0.1:0", "--accounts", dir.file("accounts"), "--log",
                              dir.file("web.log")},
                     .files = {{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}},
                     .new_session = true,
                     .env = {{"RA", system_dir}, {"YAKKA_RUN", run}}});
  WaitUntil([&] { return log().find("Web listening on ") != std::string::npos; });
  const std::string text = log();
  const size_t at = text.find("127.0.0.1:");
  if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 10);
}

Yakkaweb::~Yakkaweb() {
  // kill() with 0 or -1 would signal a whole group of processes, not one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Reaps the child, so no zombie outlives the object.
  waitpid(pid_, nullptr, 0);
}

void ExpectPageOk(const BrowserResult& result, const std::string& what) {
  EXPECT_TRUE(result.ok) << what << ": " << result.value;
}

std::string EvalInPage(Browser& browser, int page, const std::string& js) {
  const BrowserResult r = browser.eval(page, js);
  EXPECT_TRUE(r.ok) << js << ": " << r.value;
  return r.value;
}

void LogInAsSysop(Browser& browser, int page, const Yakkaweb& web) {
  ExpectPageOk(browser.go(page, web.url("/login")), "login page");
  ExpectPageOk(browser.type(page, "#user", kWebSysop), "user");
  ExpectPageOk(browser.type(page, "#password", kWebPassword), "password");
  ExpectPageOk(browser.submit(page, "#login"), "log in");
}

}  // namespace yakka::test
