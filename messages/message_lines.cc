#include "messages/message_lines.h"

namespace yakka {

namespace {

constexpr size_t kTabStop = 8;

void AppendWrapped(std::vector<std::string>& out, std::string line, size_t width) {
  while (width > 0 && line.size() > width) {
    // Break after the last blank that keeps the first part within the width.
    size_t cut = line.rfind(' ', width);
    size_t rest = cut;
    if (cut == std::string::npos || cut == 0) {
      cut = width;
      rest = width;
    } else {
      rest = cut + 1;
    }
    out.push_back(line.substr(0, cut));
    line.erase(0, rest);
  }
  out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> MessageLines(std::string_view text, size_t width) {
  std::vector<std::string> out;
  std::string line;
  bool open = false;  // a line has begun since the last line end
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      AppendWrapped(out, std::move(line), width);
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (c == '\t') {
      line.append(kTabStop - line.size() % kTabStop, ' ');
    } else {
      line += c;
    }
  }
  if (open) AppendWrapped(out, std::move(line), width);
  return out;
}

}  // namespace yakka
