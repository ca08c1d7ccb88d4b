/*
 * Converts page outcomes to their stored names and back, and holds the shared rounding of chat
 * lengths and formatting of local times. Both conversions index one table by the enum's value.
 */
#include "common/records/page_record.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace yakka {

namespace {

// Must keep the order of PageOutcome. Rows store these words, and the SQL in close_abandoned
// spells some of them out, so a renamed entry no longer matches rows already written.
constexpr const char* kNames[kPageOutcomes] = {
    "answered",       "no response",  "aborted",       "outside hours",         "page limit",
    "ignored",        "no reason given", "caller hung up", "door stopped", "ended without outcome",
    "sysop unreachable", "paging",         "yelling",      "chatting",
};

}  // namespace

const char* PageOutcomeName(PageOutcome outcome) {
  const auto i = static_cast<size_t>(outcome);
  return i < kPageOutcomes ? kNames[i] : "";
}

std::optional<PageOutcome> PageOutcomeNamed(std::string_view name) {
  for (int i = 0; i < kPageOutcomes; ++i)
    if (name == kNames[i]) return static_cast<PageOutcome>(i);
  return std::nullopt;
}

bool IsUnderWay(PageOutcome outcome) {
  return outcome == PageOutcome::kPaging || outcome == PageOutcome::kYelling || outcome == PageOutcome::kChatting;
}

int ChatMinutes(int seconds) { return seconds < 0 ? -1 : (seconds + 30) / 60; }

std::string IsoLocalTime(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm local {};
  localtime_r(&t, &local);
  const long offset = local.tm_gmtoff;
  // The sign is printed separately: -12600 seconds gives 210 minutes, shown as -03:30.
  const long minutes = std::labs(offset) / 60;
  char out[96];
  snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
           minutes % 60);
  return out;
}

}  // namespace yakka
