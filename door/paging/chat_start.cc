/*
 * Takes a chat from its opening to its end. StartChat reports the stage, tells the recorder who
 * began it, has OpenChat prepare the screens and then stays in RunChat until the chat is over.
 * Both opening kinds share this path and differ only in greeting and recorded name.
 */
#include "door/paging/chat_start.h"

#include "door/chat/chat.h"
#include "door/output/node_status.h"
#include "door/chat/split_screen.h"
#include "door/paging/page_recorder.h"
#include "common/sharing/shared_console.h"

namespace yakka {

void OpenChat(Terminal& terminal, ChatOpening opening) {
  DoorState& state = terminal.state();
  const DoorSettings& settings = state.settings;
  // Written back at the finish: the host BBS learns the sysop chatted.
  state.caller.wants_chat = 0;
  terminal.send(terminal.colour(7, 0) + "\f");

  const bool answered = opening == ChatOpening::kAnswered;
  // The built-in greeting is the fallback for a display file that could not be shown; a split
  // screen gets neither.
  if (!settings.split_screen && !terminal.show_display_file(answered ? "START!" : "FORCED!")) {
    terminal.send(terminal.colour(10, 0) + "\f" + "Hello " + state.caller.first_name + ", this is " +
                  state.bbs.sysop_first_name +
                  (answered ? std::string(" speaking, what's up?") + kLineEnd + kLineEnd
                            : std::string(" breaking in for a chat...") + kLineEnd));
  }
  terminal.send(terminal.colour(7, 0) + kLineEnd);

  // Split screen ends here, so the notices below belong to the plain chat alone.
  if (settings.split_screen) {
    SetUpSplitScreen(terminal);
    return;
  }
  // The status-bar foreground as a background: only its low three bits count.
  const std::string status = terminal.colour(settings.system_text.fg, settings.bar.fg & 7);
  if (state.run.ansi) terminal.send_line(status + "ANSI Graphics enabled");
  if (settings.capture) terminal.send_line(status + "Capture is activated");
  if (settings.autoprompt) terminal.send_line(terminal.colour(settings.system_text) + "Autoprompting is activated");
  // The blank line follows the capture and autoprompt notices; the ANSI notice alone gets none.
  if (settings.capture || settings.autoprompt) terminal.send(kLineEnd);
}

void StartChat(Terminal& terminal, ChatOpening opening) {
  ReportStage(terminal, console_protocol::Stage::kChat);
  PageRecorder* recorder = terminal.services().recorder;
  if (recorder != nullptr) {
    // The key that answered the yell was read last.
    const SharedConsole* shared = terminal.services().shared_console;
    // Asked before the chat reads further keys, which could change the source. Without a shared
    // console a forced chat is recorded as "sysop broke in (local keyboard)".
    const std::string who = shared != nullptr ? shared->key_source() : "local keyboard";
    recorder->chat_started(opening == ChatOpening::kAnswered ? who : "sysop broke in (" + who + ")");
  }
  OpenChat(terminal, opening);
  RunChat(terminal);
  if (recorder != nullptr) recorder->chat_ended();
}

}  // namespace yakka
