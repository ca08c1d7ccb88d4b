// The page asks for the message list every few seconds, for as long as it
// is open: a line for each ask would bury the log. The first ask of a
// browser is logged, the same ask with the same answer after it only
// counted, and the count logged with the next one an hour on; an answer
// that changes is logged at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace yakka {

class PollLog {
 public:
  static constexpr int64_t kSummaryMs = 60 * 60 * 1000;

  // Whether a request is one of the page's polls.
  static bool IsPoll(const std::string& method, const std::string& path);

  // The line to write for this poll (`line` as it would be logged, with
  // the count of the polls left out before it), or nothing for now.
  // `browser` tells the pages apart, `answer` what they were answered.
  std::optional<std::string> pass(const std::string& browser, const std::string& answer, const std::string& line,
                                  int64_t now_ms);

 private:
  struct Quiet {
    std::string answer;
    int64_t since_ms = 0;
    int64_t left_out = 0;
  };
  std::map<std::string, Quiet> quiet_;
};

}  // namespace yakka
