// One page as the suite keeps it: the plain record behind a row of the
// page records database, and how a page can end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yakka {

// The order is the order of the history's counts and colours.
enum class PageOutcome : uint8_t {
  kAnswered,
  kNoResponse,
  kAborted,
  kOutsideHours,  // refused: outside the page hours or while paging was off
  kPageLimit,     // refused: the page limit
  kIgnored,       // refused: on the ignore list
  kNoReason,      // the caller gave no reason, so no page was made
  kHungUp,        // the caller hung up before the page had an outcome
  kStopped,       // the door was told to stop before the page had an outcome
  kNoOutcome,     // the door died, or ended by an error, before an outcome
  kUnreachable,   // not yelled: no local screen and no console socket, nobody could answer
  kPaging,        // still running: the checks and the reason
  kYelling,       // still running: the yell
  kChatting,      // still running: the chat
};
inline constexpr int kPageOutcomes = 14;
// "answered", "no response", ... as stored in the records and shown.
const char* PageOutcomeName(PageOutcome outcome);
std::optional<PageOutcome> PageOutcomeNamed(std::string_view name);
// A page whose door is still at it.
bool IsUnderWay(PageOutcome outcome);

struct PageRecord {
  int64_t id = 0;
  int node = 0;               // 0: the door had no node number
  int64_t started_unix = 0;   // seconds since the epoch
  std::string started;        // local time with its offset, "2027-01-04T22:03:16+01:00"
  std::string caller;         // UTF-8
  std::string reason;         // UTF-8, empty when not asked
  PageOutcome outcome = PageOutcome::kPaging;
  int yell_seconds = -1;      // -1: no yell
  int chat_seconds = -1;      // -1: no chat, or its length is not known
  int message = 0;            // the number of the message left; 0: none
  std::string answered_by;    // who answered the yell, or broke in
  bool approximate = false;   // imported from the event log: dates estimated
  bool ended = false;         // its door has finished with it
};

// The one rounding of chat lengths to whole minutes, for every view.
int ChatMinutes(int seconds);

// `unix_seconds` as local time with its offset from UTC.
std::string IsoLocalTime(int64_t unix_seconds);

}  // namespace yakka
