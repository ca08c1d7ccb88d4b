// Reading the lines of a drop file as numbers and texts, each complaint
// naming the file and the line (counted from 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yakka {

class DropLines {
 public:
  DropLines(std::string file, std::vector<std::string> lines, size_t expected, const char* kind);

  // The line trimmed of blanks.
  std::string text(size_t number) const;
  // A whole decimal number (a leading minus allowed) within [low, high].
  int64_t number(size_t number, const char* what, int64_t low, int64_t high) const;
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::vector<std::string> lines_;
};

}  // namespace yakka
