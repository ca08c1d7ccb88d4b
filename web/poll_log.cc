/*
 * Keeps, for each browser, the answer last logged, when, and how many repeats were left out since;
 * a poll is written only when it is new, its answer changed or the hour is up.
 */
#include "web/poll_log.h"

namespace yakka {

bool PollLog::IsPoll(const std::string& method, const std::string& path) {
  return method == "GET" && path == "/api/messages";
}

std::optional<std::string> PollLog::pass(const std::string& browser, const std::string& answer,
                                         const std::string& line, int64_t now_ms) {
  // Browsers gone for an hour are forgotten, so the map stays as small as
  // the open pages.
  for (auto it = quiet_.begin(); it != quiet_.end();) {
    // The asking browser's own entry stays, as its count is still to be written below.
    it = it->first != browser && now_ms - it->second.since_ms >= kSummaryMs ? quiet_.erase(it) : std::next(it);
  }
  auto found = quiet_.find(browser);
  if (found != quiet_.end() && found->second.answer == answer && now_ms - found->second.since_ms < kSummaryMs) {
    ++found->second.left_out;
    return std::nullopt;
  }
  const int64_t left_out = found == quiet_.end() ? 0 : found->second.left_out;
  // Starts the hour again from this logged line.
  quiet_[browser] = Quiet{answer, now_ms, 0};
  if (left_out == 0) return line;
  return line + " (and " + std::to_string(left_out) + " more like it since the last)";
}

}  // namespace yakka
