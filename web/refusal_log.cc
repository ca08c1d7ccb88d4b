/*
 * Thins the log of refused logins by address: pass() hands back the first line and only counts the
 * later ones, and due() turns the counts of finished minutes into summary lines. An address stays
 * in the map until due() erases it, so due() must run regularly for its next refusal to be written
 * in full.
 */
#include "web/refusal_log.h"

#include "web/request_log.h"

namespace yakka {

namespace {

std::string Summary(const std::string& who, int64_t left_out) {
  return "Web " + who + " " + std::to_string(left_out) + " more refused " +
         (left_out == 1 ? "login" : "logins") + " in the minute";
}

}  // namespace

std::optional<std::string> RefusalLog::pass(const std::string& address, const std::string& line,
                                            int64_t now_ms) {
  auto it = minutes_.find(address);
  if (it != minutes_.end()) {
    ++it->second.left_out;
    return std::nullopt;
  }
  if (minutes_.size() >= kMaxAddresses) {
    // A zero count means no shared minute is running, so this refusal starts one.
    if (others_.left_out == 0) others_.started_ms = now_ms;
    ++others_.left_out;
    return std::nullopt;
  }
  minutes_[address] = Minute{now_ms, 0};
  return line;
}

std::vector<std::string> RefusalLog::due(int64_t now_ms) {
  std::vector<std::string> lines;
  for (auto it = minutes_.begin(); it != minutes_.end();) {
    if (now_ms - it->second.started_ms < kMinuteMs) {
      ++it;
      continue;
    }
    // With nothing left out, pass() already wrote the only refusal.
    if (it->second.left_out > 0) lines.push_back(Summary(LogValue(it->first, 60), it->second.left_out));
    it = minutes_.erase(it);
  }
  if (others_.left_out > 0 && now_ms - others_.started_ms >= kMinuteMs) {
    lines.push_back(Summary("(other addresses)", others_.left_out));
    others_ = Minute{};
  }
  return lines;
}

}  // namespace yakka
