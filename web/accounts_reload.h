// The accounts file read again when it changed: a password changed or an
// account removed ends its sessions at once. A file that cannot be taken
// (anybody could have written it, say) leaves the accounts as they were,
// with one warning a reason.
#pragma once

#include <string>
#include <vector>

#include "web/accounts.h"
#include "web/http_routes.h"
#include "web/request_log.h"

namespace yakka {

class AccountsReload {
 public:
  AccountsReload(std::string path, WebRoutes& routes, const RequestLog& log)
      : path_(std::move(path)), routes_(routes), log_(log), stamp_(StampAccountsFile(path_)) {}

  // The tokens of the sessions the new accounts ended; none when the file
  // did not change or was not taken.
  std::vector<std::string> check();

 private:
  std::string path_;
  WebRoutes& routes_;
  const RequestLog& log_;
  AccountsFileStamp stamp_;
  std::string refusal_;  // the last reason the file was not read again
};

}  // namespace yakka
