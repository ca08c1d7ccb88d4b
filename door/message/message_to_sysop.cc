/*
 * Takes one message from the subject prompt through an editor into the message base. A
 * MessageRequest proposes the header fields; the subject the caller confirms replaces the proposed
 * one, and the editor writes the lines to request.message_file, whose path MessageToStore carries
 * to AddToMessageBase. The recorder and the alert come last, as both need the stored number. When
 * the door ends during editing, or the store fails, KeepUnsentMessage gets the same MessageToStore
 * and the exception is thrown on.
 */
#include "door/paging/page_recorder.h"
#include "door/message/message_to_sysop.h"

#include <optional>

#include "door/door_error.h"
#include "door/message/external_editor.h"
#include "door/message/line_editor.h"
#include "door/message/message_alert.h"
#include "door/message/message_base.h"
#include "door/message/unsent_message.h"
#include "door/output/node_status.h"
#include "door/output/yes_no.h"
#include "door/run_values.h"

namespace yakka {

namespace {

constexpr int kMaxSubjectLength = 60;
constexpr int64_t kLockPollMs = 20;

// The header both sides see, ending with the subject read from either
// keyboard; empty when the caller gave none.
std::string AskSubject(Terminal& terminal, const MessageRequest& request) {
  std::string header;
  header += terminal.colour(12, 0) + "\f" + "From    : " + terminal.colour(14, 0) + request.from;
  header += kLineEnd;
  header += terminal.colour(12, 0) + "To      : " + terminal.colour(14, 0) + request.to;
  header += terminal.colour(11, 0) + " (Private)" + kLineEnd;
  header += terminal.colour(12, 0) + "Subject : " + terminal.colour(14, 0);
  terminal.send(header);
  // Cut before it is offered for editing, so that the proposal fits the field: a reason of 75
  // characters arrives as its first 60, a shorter one whole.
  std::string subject = request.subject.substr(0, kMaxSubjectLength);
  return terminal.read_line(subject, kMaxSubjectLength);
}

// Whether the caller, whose full-screen editor could not start, takes the
// door's own, asked as the message offer asks.
bool TakesLineEditor(Terminal& terminal) {
  const std::string yellow = terminal.colour(14, 0);
  const std::string green = terminal.colour(10, 0);
  terminal.send(std::string(kLineEnd) + terminal.colour(12, 0) + "The full-screen editor is not available." +
                kLineEnd + green + "Write the message with the line editor (" + yellow + "Y" + green + "/" + yellow +
                "n" + green + ")? ");
  return WaitForYesOrNo(terminal);
}

bool WithFullScreenEditor(Terminal& terminal, const std::string& message_file) {
  // Save and discard are final answers; only kUnavailable leaves the switch and leads to the
  // question about the line editor.
  switch (RunExternalEditor(terminal, message_file)) {
    case EditorOutcome::kSave: return true;
    case EditorOutcome::kDiscard: return false;
    case EditorOutcome::kUnavailable: break;
  }
  return TakesLineEditor(terminal) && RunLineEditor(terminal, message_file);
}

void KeepCutOffMessage(const DoorServices& services, const DoorState& state, const MessageToStore& message,
                       const DoorEnd& end) noexcept {
  try {
    // An absent or empty message file means there is no text to keep, so no file is made. A size
    // that cannot be read ends the same way, since an exception must not leave this noexcept
    // function.
    const std::optional<int64_t> size = services.files->size(message.message_file);
    if (!size || *size == 0) return;
  } catch (const std::exception&) {
    return;
  }
  // The reason passed on is never empty, because KeepUnsentMessage takes an empty one to mean a
  // message the caller had saved.
  KeepUnsentMessage(*services.files, *services.clock, state.settings.log_file, state.run.system_directory, message,
                    end.message.empty() ? "the door was stopped" : end.message);
}

}  // namespace

// message_file is not set here and keeps its default name; a caller wanting another place sets it
// afterwards.
MessageRequest MessageRequestFor(const DoorState& state) {
  MessageRequest request;
  request.message_directory = state.bbs.message_directory;
  request.from = state.caller.full_name;
  request.to = state.bbs.sysop_name;
  request.subject = state.run.reason;
  request.board = state.settings.message_board;
  request.closing_line = std::string("--- YAKKA ") + kVersionText;
  return request;
}

void LeaveMessageToSysop(Terminal& terminal, const MessageRequest& request) {
  ReportStage(terminal, console_protocol::Stage::kMessage);
  const std::string subject = AskSubject(terminal, request);
  if (subject.empty()) return;

  const DoorState& state = terminal.state();
  const DoorServices& services = terminal.services();
  MessageToStore message;
  message.message_file = request.message_file;
  message.message_directory = request.message_directory;
  message.from = request.from;
  message.to = request.to;
  message.subject = subject;
  message.board = request.board;
  message.closing_line = request.closing_line;
  bool save = false;
  try {
    save = state.caller.full_screen_editor ? WithFullScreenEditor(terminal, request.message_file)
                                           : RunLineEditor(terminal, request.message_file);
  } catch (const DoorEnd& end) {
    // A hang-up or a stop while the caller types: what was typed is kept.
    KeepCutOffMessage(services, state, message, end);
    throw;
  }
  // Abandoning the message does not remove the message file here, so the typed text stays in it.
  if (!save) return;

  terminal.send(std::string(kLineEnd) + terminal.colour(12, 0) + kSavingMessageText + kLineEnd);
  // Another node holding the base: the watch and a stop signal still act.
  auto waiting = [&terminal] { terminal.pause_until(terminal.now_ms() + kLockPollMs); };
  StoredMessage stored;
  try {
    stored = AddToMessageBase(*services.files, *services.clock, message, waiting);
  } catch (...) {
    // The caller sees the error as for any failure; what they typed is kept.
    KeepUnsentMessage(*services.files, *services.clock, state.settings.log_file, state.run.system_directory,
                      message);
    throw;
  }
  // Stands after the try block: the message is already in the base, so an error from here on must
  // not write a second copy through KeepUnsentMessage.
  FinishStoredMessage(*services.files, *services.clock, state.settings.log_file, message);
  if (services.recorder != nullptr) services.recorder->message_left(stored.number);
  StartMessageAlert(terminal, message.subject, stored.number, message.board);
}

}  // namespace yakka
