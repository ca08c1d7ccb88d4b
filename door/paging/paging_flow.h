// The paging flow: from the opening banner through the page checks and the
// reason for chat to the yell, the chat or a refusal, and always the
// finish at the end. Entered once, right after start-up.
#pragma once

#include <cstddef>

#include "door/output/terminal.h"

namespace yakka {

// What the page checks decided.
enum class PageDecision {
  kAllowed,
  kIgnored,     // paging not allowed, the caller on the ignore list
  kNotAllowed,  // outside the page hours, or paging off
  kMaximumPages,
};

// Steps 2 to 6 of the flow: the times, the ignore and VIP lists, paging
// allowed and the page limit. Sets the paging-off flag (page status 2)
// and the VIP flag.
PageDecision CheckPage(Terminal& terminal);

// A host may pass on what the caller typed in its own menu (the Enter that
// chose the door): it answers none of the door's prompts. Drops what the
// caller sent before the door started and after, until the first prompt
// goes out but within a quarter of a second, at most 4096 characters, and
// logs how many when there were any. Never waits: what is waiting goes now
// (the number given), the rest as the door's reads and waits meet it (the
// sysop's screen drawn before the prompt).
size_t DiscardTypeAhead(Terminal& terminal);

// Runs the whole flow and the finish. Returns after the finish; a lost
// carrier or a run-time error leaves by exception, as everywhere.
void RunPagingFlow(Terminal& terminal);

}  // namespace yakka
