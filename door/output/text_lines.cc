#include "door/output/text_lines.h"

#include "common/byte_scan.h"

namespace yakka {
namespace {

// The first CR, LF or end-of-file byte from `from` on, npos for none.
// Every byte of a display file is looked at here: eight at a time while
// none of them is one.
size_t LineEndAt(const std::string& text, size_t from) {
  size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t word = byte_scan::Load(text.data() + i);
    if ((byte_scan::Equal(word, '\r') | byte_scan::Equal(word, '\n') | byte_scan::Equal(word, '\x1a')) != 0) break;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || c == '\x1a') return i;
  }
  return std::string::npos;
}

}  // namespace

bool TextLines::fill() {
  if (file_ended_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::string chunk = files_.read_at(name_, offset_, kChunk);
  offset_ += static_cast<int64_t>(chunk.size());
  if (chunk.size() < kChunk) file_ended_ = true;
  buffer_ += chunk;
  return !chunk.empty();
}

bool TextLines::next(std::string& line, bool* whole) {
  if (whole) *whole = true;
  if (text_ended_) return false;
  size_t scanned = at_;
  for (;;) {
    const size_t end = LineEndAt(buffer_, scanned);
    if (end != std::string::npos && end - at_ <= kMaxLine) {
      const char ender = buffer_[end];
      // A CR at the end of the buffer may have its LF in the next chunk.
      if (ender == '\r' && end + 1 == buffer_.size() && !file_ended_) {
        const size_t cr = end - at_;
        fill();
        scanned = at_ + cr;
        continue;
      }
      line.assign(buffer_, at_, end - at_);
      at_ = end + 1;
      if (ender == '\x1a') {
        text_ended_ = true;
        return !line.empty();
      }
      if (ender == '\r' && at_ < buffer_.size() && buffer_[at_] == '\n') ++at_;
      return true;
    }
    if (buffer_.size() - at_ >= kMaxLine) {
      line.assign(buffer_, at_, kMaxLine);
      at_ += kMaxLine;
      if (whole) *whole = false;
      return true;
    }
    const size_t seen = buffer_.size() - at_;  // fill() drops what is consumed
    if (!fill()) {
      text_ended_ = true;
      if (at_ >= buffer_.size()) return false;
      line.assign(buffer_, at_, std::string::npos);
      at_ = buffer_.size();
      return true;
    }
    scanned = at_ + seen;
  }
}

}  // namespace yakka
