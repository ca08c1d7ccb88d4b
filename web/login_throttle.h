// Slows down guessing without letting a guesser lock the sysop out.
//
// Three records, each bounded on its own, so traffic of one kind can never
// push out the waits of another:
//  - each address: after every refused login from it (a malformed or
//    unknown name counts like a wrong password) its next try waits 1 s,
//    2 s, 4 s ... at most a minute. Bounded by kMaxAddresses; when full the
//    oldest address goes, which frees only that address.
//  - each account and address: the same doubling wait for guesses at that
//    account from that address, kept in the account's own record, which
//    only guesses at that account can fill.
//  - each account: once it has had kCeilingFailures recent failures, every
//    address that has not logged in to it before waits kCeilingSpacingMs
//    after its last failure, so guessers everywhere together get few
//    checks. Addresses the account logged in from are not held by it: the
//    sysop's own browser still gets in during an attack from elsewhere.
// Times are passed in so the waits are testable without sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace yakka {

class LoginThrottle {
 public:
  static constexpr int64_t kFirstWaitMs = 1000;
  static constexpr int64_t kLongestWaitMs = 60000;
  // Failures older than this are forgotten.
  static constexpr int64_t kForgetAfterMs = 15 * 60 * 1000;
  static constexpr size_t kMaxAddresses = 4096;
  static constexpr size_t kMaxAddressesPerAccount = 1024;
  static constexpr int kCeilingFailures = 10;
  static constexpr int64_t kCeilingSpacingMs = 10000;
  // Addresses remembered per account as ones it logged in from.
  static constexpr size_t kKnownAddresses = 16;

  // Milliseconds before a login from `address` for `account` may be
  // checked; 0 when it may now. `account` is empty for a name no account
  // has: only the address counts then.
  int64_t wait_ms(const std::string& account, const std::string& address, int64_t now_ms) const;
  void failed(const std::string& account, const std::string& address, int64_t now_ms);
  void succeeded(const std::string& account, const std::string& address);
  // Only these accounts are kept: a removed account's record goes.
  void keep_accounts(const std::vector<std::string>& names);

 private:
  struct Failures {
    int count = 0;
    int64_t last_ms = 0;
  };
  using FailureTable = std::map<std::string, Failures>;
  struct AccountRecord {
    Failures all;
    FailureTable addresses;
    std::deque<std::string> known;  // newest first
  };

  static int64_t WaitOf(const FailureTable& table, const std::string& key, int64_t now_ms);
  static void Count(FailureTable& table, const std::string& key, size_t limit, int64_t now_ms);
  static void ForgetOld(FailureTable& table, int64_t now_ms);

  FailureTable addresses_;
  std::map<std::string, AccountRecord> accounts_;
};

}  // namespace yakka
