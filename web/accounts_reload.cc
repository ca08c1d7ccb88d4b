/*
 * Compares the file's stamp with the one kept and loads the file only when they differ, handing a
 * good list to the routes and returning the sessions that ended.
 */
#include "web/accounts_reload.h"

#include <optional>

namespace yakka {

std::vector<std::string> AccountsReload::check() {
  AccountsFileStamp stamp = StampAccountsFile(path_);
  if (stamp == stamp_) return {};
  std::string error;
  AccountsFileStamp read_stamp;
  std::optional<AccountList> accounts = LoadAccounts(path_, &error, &read_stamp);
  if (!accounts) {
    if (error != refusal_) log_.write("Web warning: accounts not read again: " + LogValue(error));
    refusal_ = error;
    // Kept after a failure too, so a refused file is not loaded again until it changes.
    stamp_ = stamp;
    return {};
  }
  refusal_.clear();
  stamp_ = read_stamp;
  std::vector<std::string> ended = routes_.replace_accounts(std::move(*accounts));
  log_.write("Web accounts read again" +
             (ended.empty() ? std::string() : ": " + std::to_string(ended.size()) + " sessions ended"));
  return ended;
}

}  // namespace yakka
