/*
 * Keeps failure counts with the time of the last one, per address, per account and per account and
 * address, and derives waits from them on demand. A login asks wait_ms first and then reports
 * failed or succeeded.
 */
#include "web/login_throttle.h"

#include <algorithm>

namespace yakka {

namespace {

// Doubles from the second failure on: 1 gives 1000 ms, 6 give 32000, 7 would give 64000 and are
// cut to 60000. Stopping at the cap also keeps large counts from overflowing.
int64_t WaitAfter(int failures) {
  int64_t wait = LoginThrottle::kFirstWaitMs;
  for (int i = 1; i < failures && wait < LoginThrottle::kLongestWaitMs; ++i) wait *= 2;
  return std::min(wait, LoginThrottle::kLongestWaitMs);
}

bool Forgotten(int64_t last_ms, int64_t now_ms) { return now_ms - last_ms > LoginThrottle::kForgetAfterMs; }

}  // namespace

int64_t LoginThrottle::WaitOf(const FailureTable& table, const std::string& key, int64_t now_ms) {
  auto it = table.find(key);
  if (it == table.end() || it->second.count == 0 || Forgotten(it->second.last_ms, now_ms)) return 0;
  return std::max<int64_t>(0, it->second.last_ms + WaitAfter(it->second.count) - now_ms);
}

void LoginThrottle::ForgetOld(FailureTable& table, int64_t now_ms) {
  std::erase_if(table, [&](const auto& entry) { return Forgotten(entry.second.last_ms, now_ms); });
}

void LoginThrottle::Count(FailureTable& table, const std::string& key, size_t limit, int64_t now_ms) {
  ForgetOld(table, now_ms);
  // A key already in the table needs no room, so nothing is pushed out for it.
  if (table.size() >= limit && !table.contains(key)) {
    // Full of fresh failures: the oldest one goes.
    auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
      return a.second.last_ms < b.second.last_ms;
    });
    table.erase(oldest);
  }
  Failures& f = table[key];
  if (f.count < 1000) ++f.count;
  f.last_ms = now_ms;
}

int64_t LoginThrottle::wait_ms(const std::string& account, const std::string& address, int64_t now_ms) const {
  int64_t wait = WaitOf(addresses_, address, now_ms);
  auto it = accounts_.find(account);
  if (account.empty() || it == accounts_.end()) return wait;
  const AccountRecord& r = it->second;
  wait = std::max(wait, WaitOf(r.addresses, address, now_ms));
  const bool known = std::find(r.known.begin(), r.known.end(), address) != r.known.end();
  if (!known && r.all.count >= kCeilingFailures && !Forgotten(r.all.last_ms, now_ms)) {
    // With the last failure at 0 ms, an unknown address asking at 4000 waits 6000 more. A time
    // already past is negative and loses to the wait found so far.
    wait = std::max(wait, r.all.last_ms + kCeilingSpacingMs - now_ms);
  }
  return wait;
}

void LoginThrottle::failed(const std::string& account, const std::string& address, int64_t now_ms) {
  Count(addresses_, address, kMaxAddresses, now_ms);
  if (account.empty()) return;
  AccountRecord& r = accounts_[account];
  Count(r.addresses, address, kMaxAddressesPerAccount, now_ms);
  // After a quiet spell the count starts over, so old failures do not add up to the ceiling.
  if (Forgotten(r.all.last_ms, now_ms)) r.all.count = 0;
  if (r.all.count < 1000000) ++r.all.count;
  r.all.last_ms = now_ms;
}

void LoginThrottle::succeeded(const std::string& account, const std::string& address) {
  addresses_.erase(address);
  if (account.empty()) return;
  // The account's own count stays: somebody else may still be guessing.
  AccountRecord& r = accounts_[account];
  r.addresses.erase(address);
  // Removed before it is put in front, so an address stands in the list once and the one unused
  // longest drops off.
  std::erase(r.known, address);
  r.known.push_front(address);
  if (r.known.size() > kKnownAddresses) r.known.pop_back();
}

void LoginThrottle::keep_accounts(const std::vector<std::string>& names) {
  std::erase_if(accounts_, [&](const auto& entry) {
    return std::find(names.begin(), names.end(), entry.first) == names.end();
  });
}

}  // namespace yakka
