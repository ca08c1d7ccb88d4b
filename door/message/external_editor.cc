#include "door/message/external_editor.h"

#include "common/console/command_runner.h"
#include "door/line/line.h"
#include "common/history/event_log.h"
#include "door/output/local_writer.h"
#include "door/run_values.h"
#include "common/host/text.h"

namespace yakka {

namespace {

// CONFIG.RA holds the name upper-cased, as DOS kept it. An existing file is
// found case-blind like every host file; a bare command name that is no
// file here is left to the shell's PATH, where Linux commands are lower case.
std::string EditorPath(const Files& files, const std::string& editor) {
  const std::string resolved = files.resolve(editor);
  if (files.exists(editor)) return resolved;
  if (editor.find_first_of("\\/:") != std::string::npos) return resolved;
  std::string lower = editor;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string ExternalEditorCommand(const std::string& editor_path, int port, int32_t baud,
                                  int minutes_left) {
  return ShellQuote(editor_path) + " " + std::to_string(port) + " " + std::to_string(baud) + " " +
         std::to_string(minutes_left) + " 300";
}

std::string EditorStartFailure(int status) {
  // The shell's own statuses for a command it could not run.
  if (status == 127) return "not found";
  if (status == 126) return "not executable";
  if (status < 0) return "no process could be made";
  return "";
}

EditorOutcome RunExternalEditor(Terminal& terminal, const std::string& message_file) {
  const DoorServices& services = terminal.services();
  const Files& files = *services.files;
  const DoorState& state = terminal.state();
  const std::string editor = Trim(state.bbs.external_editor);
  const auto log = [&](const std::string& text) {
    WriteLogLine(files, state.settings.log_file, *services.clock, text);
  };

  if (files.exists(message_file)) files.remove(message_file);
  if (editor.empty()) {
    log("Full-screen editor not started: CONFIG.RA names none");
    return EditorOutcome::kUnavailable;
  }
  log("Started up " + editor);
  terminal.send(std::string(kLineEnd) + terminal.colour(10, 0) +
                "One moment, starting up full-screen-editor..." + kLineEnd +
                terminal.colour(7, 0));
  terminal.flush();  // the editor takes the line over
  int status = 0;
  {
    LineHandedOver line(services.line);
    status = RunCommand(terminal.console(), ExternalEditorCommand(EditorPath(files, editor), state.run.port,
                                                                  state.run.baud, state.caller.minutes_left()));
  }
  // A caller who hung up meanwhile ends the door here, before anything is
  // stored or written back.
  terminal.run_watch_now();
  ClearTextArea(terminal.console());
  terminal.present();
  if (const std::string failure = EditorStartFailure(status); !failure.empty()) {
    log("Full-screen editor " + editor + " did not start: " + failure);
    return EditorOutcome::kUnavailable;
  }
  return files.exists(message_file) ? EditorOutcome::kSave : EditorOutcome::kDiscard;
}

}  // namespace yakka
