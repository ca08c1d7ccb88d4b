// yakkaweb as a sysop runs it, for the tests that read its pages: on a
// free port of 127.0.0.1 with the BBS's RA and a run directory in the
// test's directory, one account (kWebSysop, kWebPassword); ended with
// SIGTERM.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/browser.h"
#include "tests/support/temp_dir.h"

namespace yakka::test {

inline constexpr const char* kWebSysop = "jay";
inline constexpr const char* kWebPassword = "read-my-mail";

class Yakkaweb {
 public:
  Yakkaweb(const TempDir& dir, const std::string& system_dir, const std::string& run_dir = "");
  ~Yakkaweb();
  Yakkaweb(const Yakkaweb&) = delete;
  Yakkaweb& operator=(const Yakkaweb&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string log() const { return dir_.exists("web.log") ? dir_.read("web.log") : ""; }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// The page steps the browser tests share; each fails the test with what
// came back instead.
void ExpectPageOk(const BrowserResult& result, const std::string& what);
std::string EvalInPage(Browser& browser, int page, const std::string& js);
// The login form filled in as kWebSysop and sent.
void LogInAsSysop(Browser& browser, int page, const Yakkaweb& web);

}  // namespace yakka::test
