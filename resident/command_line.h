// The command tail of yakkatsr: /U, --pop or a display time.
#pragma once

#include <cstdint>
#include <string_view>

namespace yakka {

enum class StartupAction { kInstall, kRemove, kPop };

struct StartupRequest {
  StartupAction action = StartupAction::kInstall;
  // Seconds, as a 16-bit number; 0 and no number give the default of 3.
  int display_time = 3;
};

constexpr int kDefaultDisplayTime = 3;
// A display time outside this range is clamped, so that a negative or huge
// number still gives a pop-up that ends (an hour at most).
constexpr int kMaxDisplayTime = 3600;
constexpr int kTicksPerDisplayUnit = 18;

// /U anywhere (any case) removes; the word --pop asks the resident copy to
// pop up; otherwise the leading number is the display time.
StartupRequest ParseCommandLine(std::string_view tail);

// The leading whole number: blanks and tabs skipped, an optional minus, then
// digits up to the first other character ("5.5" gives 5, "X" gives 0).
// Saturates at the 16-bit range.
int LeadingNumber(std::string_view text);

// PC clock ticks the pop-up stays: display time x 18, clamped to
// 0..kMaxDisplayTime seconds.
int64_t PopupTicks(int display_time);

}  // namespace yakka
