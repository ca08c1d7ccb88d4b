#include "door/chat/capture.h"

namespace yakka {

void Capture::operator()(std::string_view text) {
  if (!state_->settings.capture || state_->settings.split_screen) {
    // Text of a split screen or sent with capture off never reaches the file.
    buffer_.clear();
    return;
  }
  if (buffer_.find_first_of("\r\n\f") != std::string::npos) {
    files_->append(file_name(), buffer_);
    buffer_.assign(text);
  } else {
    buffer_ += text;
  }
}

std::string Capture::file_name() const {
  const std::string& configured = state_->settings.capture_file;
  return configured.empty() ? state_->run.system_directory + kDefaultCaptureFile : configured;
}

void AttachCapture(Terminal& terminal) {
  terminal.set_capture_hook(Capture(terminal.state(), *terminal.services().files));
}

}  // namespace yakka
