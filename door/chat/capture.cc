#include "door/chat/capture.h"

namespace yakka {

namespace {

// A text with a line end or a form feed lets the buffer go to the file.
// A look for each of the three (a memchr each), not one per byte.
bool EndsLine(std::string_view text) {
  return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos ||
         text.find('\f') != std::string_view::npos;
}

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
  if (!file_ || !names_open_file()) {
    if (file_) flush();
    file_ = std::make_unique<AppendingFile>(*files_, file_name());
    // A file that cannot be made ends the door at its first line, not once
    // the buffered lines fill a block.
    file_->open();
  }
  file_->append(buffer_);
}

void Capture::flush() {
  if (file_) file_->flush();
}

bool Capture::names_open_file() const {
  // Compared in place: the name is not built again for every line.
  const std::string& open = file_->name();
  const std::string& configured = state_->settings.capture_file;
  if (!configured.empty()) return open == configured;
  const std::string_view directory = state_->run.system_directory;
  const std::string_view base = kDefaultCaptureFile;
  return open.size() == directory.size() + base.size() && open.starts_with(directory) && open.ends_with(base);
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
