// Refused logins are logged in summary: the first from an address in a
// minute is written as it comes, the rest of that minute only counted,
// and the count written when the minute is over. A flood of guesses then
// costs the log one line a minute per address, not one per guess.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yakka {

class RefusalLog {
 public:
  static constexpr int64_t kMinuteMs = 60 * 1000;
  // Addresses counted at once; past it the rest share one count.
  static constexpr size_t kMaxAddresses = 4096;

  // `line` to write now, or nothing when it is only counted.
  std::optional<std::string> pass(const std::string& address, const std::string& line, int64_t now_ms);
  // The counts of the minutes that are over, as lines for the log.
  std::vector<std::string> due(int64_t now_ms);

 private:
  struct Minute {
    int64_t started_ms = 0;
    int64_t left_out = 0;
  };
  std::map<std::string, Minute> minutes_;
  Minute others_;  // addresses past the limit
};

}  // namespace yakka
