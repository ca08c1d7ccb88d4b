#include "door/chat/capture.h"

#include "common/byte_scan.h"

namespace yakka {

namespace {

// A text with a line end or a form feed lets the buffer go to the file.
bool EndsLine(std::string_view text) {
  using namespace byte_scan;
  size_t at = 0;
  for (; at + kWord <= text.size(); at += kWord) {
    const uint64_t word = Load(text.data() + at);
    // Text has no byte below CR + 1: most words need no closer look.
    if (Below(word, '\r' + 1) != 0 && (Equal(word, '\r') | Equal(word, '\n') | Equal(word, '\f')) != 0) return true;
  }
  return text.substr(at).find_first_of("\r\n\f") != std::string_view::npos;
}

}  // namespace

Capture::~Capture() {
  try {
    flush();
  } catch (const std::exception&) {
    // A failure was the terminal's to report at its last flush; at the end
    // nobody is left to tell.
  }
}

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
  lines_ += buffer_;
  // A paste's lines go in blocks: each write of the file is a lock, a
  // write and a look at its name.
  if (lines_.size() >= kBlock) {
    file_->append(lines_);
    lines_.clear();
  }
}

void Capture::flush() {
  if (!file_) return;
  if (!lines_.empty()) {
    file_->append(lines_);
    lines_.clear();
  }
  file_->flush();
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
