// How a page that does not end in a chat ends for the caller: why the
// sysop is not coming, in the sysop's own words where there are some (hour
// messages, display files), and, where it makes sense, an offer to leave a
// message to the sysop. Each outcome returns to the paging flow, which then
// runs the finish.
#pragma once

#include "door/output/terminal.h"

namespace yakka {

// Which refusal sentence the hour-message screen shows when the hour has
// no message; the two differ by one word.
enum class Refusal { kNoResponse, kNotAllowed };
enum class OfferPrompt { kLong, kShort };

// The current hour's message: a display file for "@NAME", the text, or the
// page-hours sentence when the hour has none.
void ShowHourMessage(Terminal& terminal, Refusal refusal);
// Asks whether the caller wants to leave a message (Y, y or Enter; N or n;
// other keys are ignored and not echoed) and takes it on a yes.
void OfferMessage(Terminal& terminal, OfferPrompt prompt);

void AbortedOutcome(Terminal& terminal);      // Escape during the yell
void NoResponseOutcome(Terminal& terminal);   // the yell ran out, or the caller gave up
void MaximumPagesOutcome(Terminal& terminal); // the page limit reached
void IgnoredOutcome(Terminal& terminal);      // on the ignore list
void NotAllowedOutcome(Terminal& terminal);   // outside the page hours, or paging off
void UnreachableOutcome(Terminal& terminal);  // no screen or console to answer: no yell

}  // namespace yakka
