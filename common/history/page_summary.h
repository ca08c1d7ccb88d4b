// The summary the history views show, made from page records: pages per
// day over any range of days, by hour and weekday, how they ended, chat
// lengths, and the last pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/history/civil_date.h"
#include "common/records/page_record.h"

namespace yakka {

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
  int node = 0;
  std::string caller, reason;  // UTF-8
  PageOutcome outcome = PageOutcome::kAnswered;
  bool message = false;  // the caller left a message
  int chat_seconds = -1;
  std::string answered_by;
  bool approximate = false;
};

// Upper bounds of the chat-length classes, in minutes; the last is open.
inline constexpr std::array<int, 5> kChatLengthBounds = {1, 5, 15, 30, 60};

struct PageSummary {
  static constexpr size_t kRecentKept = 20;
  struct Day {
    std::string date;
    std::array<int, kPageOutcomes> outcomes{};
  };
  std::vector<Day> days;  // every day of the range, oldest first
  std::array<int, 24> by_hour{};
  std::array<int, 7> by_weekday{};  // 0 = Sunday
  std::array<int, kPageOutcomes> outcomes{};
  std::array<int, kChatLengthBounds.size() + 1> chat_lengths{};
  int pages = 0;
  int messages = 0;
  int chats = 0;
  int64_t chat_seconds = 0;
  int approximate = 0;  // pages imported from the event log
  std::vector<RecentPage> recent;  // newest first
  int64_t lines = 0;
  int64_t bad_lines = 0;
  PageHoursWeek hours;
};

// The summary of the `pages` started from `first` to `last` (local dates,
// both included); pages outside them are left out.
PageSummary SummarisePages(const std::vector<PageRecord>& pages, const CivilDate& first, const CivilDate& last,
                           const PageHoursWeek& hours);

// Seconds since the epoch of local midnight starting `date`.
int64_t LocalMidnight(const CivilDate& date);

}  // namespace yakka
