#include "door/chat/capture.h"

namespace yakka {

namespace {

// A text with a line end or a form feed lets the buffer go to the file.
bool EndsLine(std::string_view text) { return text.find_first_of("\r\n\f") != std::string_view::npos; }

}  // namespace

void Capture::operator()(std::string_view text) {
  if (!state_->settings.capture || state_->settings.split_screen) {
    // Text of a split screen or sent with capture off never reaches the file.
    buffer_.clear();
    line_ended_ = false;
    return;
  }
  if (line_ended_) {
    write_buffer();
    buffer_.assign(text);
  } else {
    buffer_ += text;
  }
  line_ended_ = EndsLine(text);
}

void Capture::write_buffer() {
  std::string name = file_name();
  if (file_ && file_->name() != name) flush();
  if (!file_ || file_->name() != name) {
    file_ = std::make_unique<AppendingFile>(*files_, std::move(name));
    // A file that cannot be made ends the door at its first line, not once
    // the buffered lines fill a block.
    file_->open();
  }
  file_->append(buffer_);
}

void Capture::flush() {
  if (file_) file_->flush();
}

std::string Capture::file_name() const {
  const std::string& configured = state_->settings.capture_file;
  return configured.empty() ? state_->run.system_directory + kDefaultCaptureFile : configured;
}

void AttachCapture(Terminal& terminal) {
  auto capture = std::make_shared<Capture>(terminal.state(), *terminal.services().files);
  terminal.set_capture_hook([capture](std::string_view text) { (*capture)(text); }, [capture] { capture->flush(); });
}

}  // namespace yakka
