/*
 * Holds a drop file's lines and gives them out as trimmed text or range-checked integers, with
 * FailAt building each error. The constructor's count check is what makes later lookups up to the
 * expected number valid.
 */
#include "dropfile/drop_lines.h"

#include "common/host/text.h"
#include "dropfile/drop_info.h"

namespace yakka {

void FailAt(const std::string& file, size_t line, const std::string& what) {
  throw DropFileError(file + " line " + std::to_string(line) + ": " + what);
}

DropLines::DropLines(std::string file, std::vector<std::string> lines, size_t expected, const char* kind)
    : file_(std::move(file)), lines_(std::move(lines)) {
  if (lines_.size() < expected) {
    FailAt(file_, lines_.size() + 1,
           std::string("the file ends here, but ") + kind + " has " + std::to_string(expected) + " lines");
  }
}

std::string DropLines::text(size_t number) const { return Trim(lines_.at(number - 1)); }

int64_t DropLines::number(size_t number, const char* what, int64_t low, int64_t high) const {
  const std::string value = text(number);
  // An empty value or a lone minus has no digit from here on, so it fails below before stoll could
  // throw an error without file and line.
  size_t at = value.starts_with('-') ? 1 : 0;
  // Ten digits hold every number a drop file may carry; more would overflow.
  bool ok = value.size() > at && value.size() - at <= 10;
  for (size_t i = at; ok && i < value.size(); ++i) ok = value[i] >= '0' && value[i] <= '9';
  if (!ok) FailAt(file_, number, std::string(what) + " \"" + value + "\" is not a number");
  const int64_t parsed = std::stoll(value);
  if (parsed < low || parsed > high) {
    FailAt(file_, number, std::string(what) + " " + value + " is out of range (" + std::to_string(low) +
                              " to " + std::to_string(high) + ")");
  }
  return parsed;
}

}  // namespace yakka
