/*
 * Ends a page that brings no chat: the result goes to the page recorder, then the caller is told
 * why, by a display file, an hour message or a built-in text. The aborted and ignored outcomes
 * close with a key prompt at most, the other four with an offer to leave a message. Recording, and
 * logging where there is any, come before the first output, so both are kept if the caller hangs
 * up while reading, which leaves by exception.
 */
#include "door/paging/outcomes.h"

#include <string>

#include "common/history/event_log.h"
#include "door/message/message_to_sysop.h"
#include "common/host/text.h"
#include "door/output/yes_no.h"
#include "door/paging/page_recorder.h"

namespace yakka {

namespace {

void Log(Terminal& terminal, std::string_view text) {
  const DoorServices& services = terminal.services();
  WriteLogLine(*services.files, terminal.state().settings.log_file, *services.clock, text);
}

std::string SystemColours(Terminal& terminal) {
  return terminal.colour(terminal.state().settings.system_text);
}

// "Press a key to continue..." in `fg` on 0, then the key.
void Record(Terminal& terminal, PageOutcome outcome) {
  // The recorder may be null; the page then runs on without a record.
  if (PageRecorder* recorder = terminal.services().recorder) recorder->outcome(outcome);
}

void PressAKey(Terminal& terminal, int fg) {
  terminal.send(terminal.colour(fg, 0) + "Press a key to continue...");
  terminal.wait_key();
}

}  // namespace

void ShowHourMessage(Terminal& terminal, Refusal refusal) {
  const DoorState& state = terminal.state();
  const int hour = terminal.services().clock->now().hour;
  // An hour outside 0 to 23 counts as an hour without a message instead of being used as an index.
  const std::string message = hour >= 0 && hour < 24 ? state.hours.hours[static_cast<size_t>(hour)] : "";
  if (message.empty()) {
    const char* sentence = refusal == Refusal::kNoResponse ? "Sorry, the sysop can only paged between "
                                                           : "Sorry, the sysop can only be paged between ";
    terminal.send(SystemColours(terminal) + "\f" + sentence + state.settings.page_start + " and " +
                  state.settings.page_end + "..." + kLineEnd + kLineEnd);
    return;
  }
  // The name may have blanks around it and be in lower case: "@ sleep " becomes SLEEP. When the
  // file is shown, neither the form feed nor the system colour below is sent.
  if (message.front() == '@' && terminal.show_display_file(ToUpper(Trim(message.substr(1))))) return;
  // A missing display file shows the reference itself, "@" and all.
  terminal.send(SystemColours(terminal) + "\f" + message + kLineEnd);
}

void OfferMessage(Terminal& terminal, OfferPrompt prompt) {
  const DoorState& state = terminal.state();
  const std::string yellow = terminal.colour(14, 0);
  if (prompt == OfferPrompt::kLong) {
    const std::string green = terminal.colour(10, 0);
    terminal.send(green + "Leave a message to " + state.bbs.sysop_name + " (" + yellow + "Y" + green + "/" +
                  yellow + "n" + green + ")? ");
  } else {
    // Its first words keep the colour that was current.
    const std::string red = terminal.colour(12, 0);
    terminal.send(std::string(kLineEnd) + "Leave " + state.bbs.sysop_first_name + " a message (" + yellow +
                  "Y" + red + "/" + yellow + "n" + red + ")? ");
  }
  // A no returns here, so the status bar is redrawn only after the message dialogue has run.
  if (!WaitForYesOrNo(terminal)) return;
  LeaveMessageToSysop(terminal, MessageRequestFor(terminal.state()));
  terminal.draw_status_bar();
}

void AbortedOutcome(Terminal& terminal) {
  Record(terminal, PageOutcome::kAborted);
  Log(terminal, "Yell aborted by sysop");
  terminal.send(terminal.colour(7, 0) + "\f");
  // The display file also stands in for the key prompt; the caller goes straight on to the finish.
  if (terminal.show_display_file("ABORTED!")) return;
  terminal.send(terminal.colour(11, 0) + terminal.state().bbs.sysop_first_name +
                " has aborted your call, he cannot be disturbed at this moment..." + kLineEnd + kLineEnd);
  PressAKey(terminal, 14);
}

void NoResponseOutcome(Terminal& terminal) {
  Record(terminal, PageOutcome::kNoResponse);
  Log(terminal, "No response from sysop");
  ShowHourMessage(terminal, Refusal::kNoResponse);
  OfferMessage(terminal, OfferPrompt::kLong);
}

void MaximumPagesOutcome(Terminal& terminal) {
  Record(terminal, PageOutcome::kPageLimit);
  const DoorState& state = terminal.state();
  Log(terminal, "Maximum number of pages reached");
  terminal.send(terminal.colour(7, 0) + "\f");
  // Unlike on the aborted and ignored screens, the display file replaces only the text; the offer
  // follows either way.
  if (!terminal.show_display_file("MAXPAGE!")) {
    terminal.send(SystemColours(terminal) + "\a" + "You have tried to page " + state.bbs.sysop_first_name + " " +
                  std::to_string(state.caller.page_count) + " times now, he isn't availble" + kLineEnd +
                  "at this moment..." + kLineEnd);
  }
  OfferMessage(terminal, OfferPrompt::kShort);
}

void IgnoredOutcome(Terminal& terminal) {
  Record(terminal, PageOutcome::kIgnored);
  const DoorState& state = terminal.state();
  Log(terminal, state.caller.full_name + " exists in YAKKA.IGN, ignoring user");
  // No form feed is sent ahead of the file; it belongs to the built-in text alone.
  if (terminal.show_display_file("IGNORE!")) return;
  terminal.send(SystemColours(terminal) + "\f" + "Sorry, you are not allowed to page " +
                state.bbs.sysop_first_name + kLineEnd + kLineEnd);
  PressAKey(terminal, 15);
}

void UnreachableOutcome(Terminal& terminal) {
  Record(terminal, PageOutcome::kUnreachable);
  // The yell step takes this path before the alert and the yell start, so the log says "Not
  // yelled" rather than "No response".
  Log(terminal, "Not yelled: the sysop cannot be reached on this node");
  terminal.send(SystemColours(terminal) + "\f" + "Sorry, " + terminal.state().bbs.sysop_first_name +
                " cannot be reached at this moment..." + kLineEnd + kLineEnd);
  OfferMessage(terminal, OfferPrompt::kLong);
}

void NotAllowedOutcome(Terminal& terminal) {
  // This outcome writes nothing to the event log, only to the page record.
  Record(terminal, PageOutcome::kOutsideHours);
  ShowHourMessage(terminal, Refusal::kNotAllowed);
  OfferMessage(terminal, OfferPrompt::kLong);
}

}  // namespace yakka
