/*
 * Takes the caller from the banner to a chat, a refusal or an unanswered yell, then to the finish.
 * RunPagingFlow sets the order: opening, dropping of early keys, page checks, reason, and then the
 * yell or, when the sysop broke in, the chat directly. The steps share the terminal's state:
 * CheckPage leaves the paging-off and VIP flags there, AskReason the reason that the page alert
 * reads when the yell begins. The recorder is optional, so it is tested for null before use.
 */
#include "door/paging/paging_flow.h"

#include <string>

#include "door/paging/chat_start.h"
#include "common/history/event_log.h"
#include "door/finish.h"
#include "common/host/name_lists.h"
#include "door/paging/outcomes.h"
#include "common/host/page_hours.h"
#include "common/host/reason_file.h"
#include "door/paging/user_info_window.h"
#include "door/paging/yell.h"
#include "door/paging/page_alert.h"
#include "door/paging/page_recorder.h"
#include "door/output/node_status.h"

namespace yakka {

namespace {

constexpr int kReasonLength = 60;
// How long after the start, and how much, the caller's typing is taken for
// what was meant for the host (see DiscardTypeAhead).
constexpr int64_t kTypeAheadMs = 250;
constexpr size_t kTypeAheadMax = 4096;
constexpr char kHorizontal = static_cast<char>(196);

void Log(Terminal& terminal, std::string_view text) {
  const DoorServices& services = terminal.services();
  WriteLogLine(*services.files, terminal.state().settings.log_file, *services.clock, text);
}

void Opening(Terminal& terminal) {
  const DoorState& state = terminal.state();
  terminal.local_write("\f");
  terminal.enable_watch();
  terminal.draw_status_bar();
  Log(terminal, state.caller.full_name + " detected in YAKKA");
  // The recorder ignores outcomes until it is started, so this must come before any refusal.
  if (PageRecorder* recorder = terminal.services().recorder) recorder->start();
  const std::string rule = std::string(79, kHorizontal) + kLineEnd;
  terminal.send(terminal.colour(9, 0) + "\f" + rule);
  terminal.send(terminal.colour(14, 0) + "  YAKKA " + kVersionText + kLineEnd);
  terminal.send(terminal.colour(9, 0) + rule);
  terminal.send(kLineEnd, false);
  ReportStage(terminal, console_protocol::Stage::kChecks);
}

// False when the caller gave no reason: the page then ends at once.
bool AskReason(Terminal& terminal) {
  DoorState& state = terminal.state();
  ReportStage(terminal, console_protocol::Stage::kReason);
  terminal.send(terminal.colour(14, 0) + "Reason for chat:" + terminal.colour(10, 0) + " ");
  std::string typed;
  state.run.reason = terminal.read_line(typed, kReasonLength);
  PageRecorder* recorder = terminal.services().recorder;
  // An empty line ends the page before a reason is logged or stored and before any yell; the flow
  // goes on to the finish.
  if (state.run.reason.empty()) {
    if (recorder != nullptr) recorder->outcome(PageOutcome::kNoReason);
    return false;
  }
  terminal.send(kLineEnd);
  Log(terminal, "Reason for chat: " + state.run.reason);
  if (recorder != nullptr) recorder->reason(state.run.reason);
  const DoorServices& services = terminal.services();
  const std::string reason_file = state.run.system_directory + kReasonFileName;
  if (!WriteReasonFile(*services.files, reason_file, services.clock->now(), state.caller, state.run.reason)) {
    // The record is for the viewer; the caller's page goes on without it.
    Log(terminal, "Reason not stored: " + services.files->resolve(reason_file) + " is a link of another user");
  }
  return true;
}

void Refuse(Terminal& terminal, PageDecision decision) {
  switch (decision) {
    case PageDecision::kIgnored: IgnoredOutcome(terminal); break;
    case PageDecision::kNotAllowed: NotAllowedOutcome(terminal); break;
    case PageDecision::kMaximumPages: MaximumPagesOutcome(terminal); break;
    case PageDecision::kAllowed: break;
  }
}

void Yell(Terminal& terminal) {
  // Leaves before the stage report, the alert and the yell record, since no yell takes place.
  if (terminal.state().run.sysop_unreachable) return UnreachableOutcome(terminal);
  ReportStage(terminal, console_protocol::Stage::kYell, true);
  StartPageAlert(terminal);
  PageRecorder* recorder = terminal.services().recorder;
  if (recorder != nullptr) recorder->yell_started();
  const YellState outcome = RunYell(terminal);
  // If RunYell leaves by exception this is skipped; the recorder's end() then measures the yell.
  if (recorder != nullptr) recorder->yell_ended();
  ReportStage(terminal, console_protocol::Stage::kYell, false);
  switch (outcome) {
    case YellState::kAnswered: StartChat(terminal, ChatOpening::kAnswered); break;
    case YellState::kAborted: AbortedOutcome(terminal); break;
    // Still waiting when RunYell returns means that the yell ran out without an answer.
    case YellState::kWaiting:
    case YellState::kCallerGaveUp: NoResponseOutcome(terminal); break;
  }
}

}  // namespace

size_t DiscardTypeAhead(Terminal& terminal) {
  if (terminal.services().line == nullptr || terminal.state().run.local_mode) return 0;
  // The first prompt goes out at once; what comes before it goes.
  return terminal.drop_type_ahead_until(terminal.now_ms() + kTypeAheadMs, kTypeAheadMax, [&terminal](size_t dropped) {
    if (dropped == 0) return;
    Log(terminal, "Discarded " + std::to_string(dropped) + (dropped == 1 ? " character" : " characters") +
                      " the caller typed before the first prompt");
  });
}

PageDecision CheckPage(Terminal& terminal) {
  DoorState& state = terminal.state();
  RunValues& run = state.run;
  const Files& files = *terminal.services().files;
  const LocalTime now = terminal.services().clock->now();
  const PageWindow window =
      MakePageWindow(state.settings.page_start, state.settings.page_end, now.hour * 60 + now.minute);

  bool ignored = false;
  run.vip = false;
  // Forced mode skips both lists, so a listed caller can still be chatted with.
  if (!run.forced) {
    ignored = NameListed(files, run.system_directory + kIgnoreListName, state.caller.full_name);
    // A caller on the ignore list is never a VIP.
    run.vip = !ignored && NameListed(files, run.system_directory + kVipListName, state.caller.full_name);
  }

  if (run.page_status == 2) run.paging_off = true;
  // Must stand after the status check above and before `allowed`: a VIP gets past the hours and
  // the limit, but not past paging switched off.
  if (run.paging_off) run.vip = false;
  const bool allowed = (InPageWindow(window) && !ignored && !run.paging_off) || run.forced || run.vip;
  // The ignore list is reported first, so an ignored caller outside the hours gets the ignore
  // screen, not the hour message.
  if (!allowed) return ignored ? PageDecision::kIgnored : PageDecision::kNotAllowed;

  // With a maximum of 3, the third page passes (3 <= 3) and the fourth does not, unless status 3,
  // forced mode or the VIP flag lifts the limit.
  const bool within_limit = state.caller.page_count <= state.bbs.max_pages || run.page_status == 3 ||
                            run.forced || run.vip;
  return within_limit ? PageDecision::kAllowed : PageDecision::kMaximumPages;
}

void RunPagingFlow(Terminal& terminal) {
  const RunValues& run = terminal.state().run;
  Opening(terminal);
  // Has to come before the first prompt, or an Enter typed in the host's menu could answer it.
  DiscardTypeAhead(terminal);
  const PageDecision decision = CheckPage(terminal);
  if (decision != PageDecision::kAllowed) {
    Refuse(terminal, decision);
  } else {
    if (!run.forced) DrawUserInfoWindow(terminal);
    terminal.draw_status_bar();
    // Evaluated left to right: AskReason runs only when the page is not forced and the setting
    // asks for a reason; where no question is put, the page goes on as if one had been given.
    const bool reason_given = run.forced || !terminal.state().settings.ask_reason || AskReason(terminal);
    if (reason_given) {
      if (run.forced) {
        StartChat(terminal, ChatOpening::kForced);
      } else {
        Yell(terminal);
      }
    }
  }
  // A run over within the window still drops and logs what came.
  terminal.end_type_ahead();
  Finish(terminal);
}

}  // namespace yakka
