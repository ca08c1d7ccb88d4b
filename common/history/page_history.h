// The pages in the event log, run by run, and their summary: pages per
// day, by hour and weekday, how they ended, chat lengths, the last pages.
//
// The log has times but no dates. Days are counted back from the log's
// last change: a line stamped more than a minute before the line above it
// starts a new day (a minute, because two nodes may append out of order by
// a few seconds). A day with no line at all cannot be seen, so pages a
// quiet week apart may be counted as one day apart: the dates are an
// estimate, exact for logs with a page on most days.
//
// The door logs no line when a page is answered or refused for the hours,
// so those are told apart by the page hours: a run with no outcome line
// inside the hours is answered, outside them refused.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/history/civil_date.h"
#include "common/history/event_log_reader.h"

namespace yakka {

enum class PageOutcome : uint8_t {
  kAnswered,
  kNoResponse,
  kAborted,
  kOutsideHours,  // refused: outside the page hours or while paging was off
  kPageLimit,     // refused: the page limit
  kIgnored,       // refused: on the ignore list
};
inline constexpr int kPageOutcomes = 6;
// "answered", "no response", "aborted", "outside hours", "page limit", "ignored".
const char* PageOutcomeName(PageOutcome outcome);

// Each weekday's page hours (0 = Sunday) in minutes since midnight; an end
// before the start runs past midnight. Inclusive at both ends.
struct PageHoursWeek {
  std::array<int, 7> start{};
  std::array<int, 7> end{};
  bool contains(int weekday, int minute) const;
};

struct RecentPage {
  std::string date;  // "2026-12-21"
  std::string time;  // "14:07:22"
  std::string caller, reason;  // CP437, as logged
  PageOutcome outcome = PageOutcome::kAnswered;
  bool message = false;  // the caller left a message
  int chat_seconds = -1;
};

// Upper bounds of the chat-length classes, in minutes; the last is open.
inline constexpr std::array<int, 5> kChatLengthBounds = {1, 5, 15, 30, 60};

struct PageSummary {
  struct Day {
    std::string date;
    std::array<int, kPageOutcomes> outcomes{};
  };
  std::vector<Day> days;  // the last days up to today, oldest first
  std::array<int, 24> by_hour{};
  std::array<int, 7> by_weekday{};  // 0 = Sunday
  std::array<int, kPageOutcomes> outcomes{};
  std::array<int, kChatLengthBounds.size() + 1> chat_lengths{};
  int pages = 0;
  int messages = 0;
  int chats = 0;
  int64_t chat_seconds = 0;
  std::vector<RecentPage> recent;  // newest first
  int64_t lines = 0;
  int64_t bad_lines = 0;
  PageHoursWeek hours;
};

class PageHistory {
 public:
  static constexpr size_t kRecentKept = 20;

  void add(const LogLine& line);
  void clear() { *this = PageHistory(); }

  // `last_change` is the date of the log's last line; `today` ends the
  // days shown, `days` of them.
  PageSummary summarise(const CivilDate& last_change, const CivilDate& today, const PageHoursWeek& hours,
                        int days) const;
  size_t runs() const { return runs_.size(); }

 private:
  enum class Logged : uint8_t { kNothing, kNoResponse, kAborted, kPageLimit, kIgnored };
  struct Run {
    int32_t day = 0;     // counted from the log's first line
    int32_t start = 0;   // seconds of the "detected" line
    int32_t end = -1;    // seconds of "YAKKA Finished"; -1 while open
    int32_t reason_at = -1;
    Logged logged = Logged::kNothing;
    bool message = false;
  };
  struct Detail {
    size_t run = 0;
    std::string caller, reason;
  };
  PageOutcome outcome_of(const Run& run, int weekday, const PageHoursWeek& hours) const;

  std::vector<Run> runs_;
  std::deque<Detail> recent_;
  int32_t day_ = 0;
  int last_seconds_ = -1;
  bool open_ = false;
};

}  // namespace yakka
