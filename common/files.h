// File operations in the programs' terms: each opens, works and closes
// within one call, names go through the PathResolver, and every failure is
// a FileError with the handler's number. A missing optional file is tested
// with exists() first, as the programs always did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_resolver.h"

namespace yakka {

class Files {
 public:
  explicit Files(PathResolver resolver) : resolver_(std::move(resolver)) {}

  const PathResolver& resolver() const { return resolver_; }
  std::string resolve(std::string_view name) const { return resolver_.resolve(name); }

  // The file opens for reading.
  bool exists(std::string_view name) const;
  // Text lines without their line ends (CR LF, LF or a lone CR at the end).
  // A final line without a line end counts; a CP/M end-of-file byte (26)
  // ends the text.
  std::vector<std::string> read_lines(std::string_view name) const;
  // The whole file.
  std::string read_all(std::string_view name) const;
  // Up to `size` bytes from `offset`: fewer when the file is shorter.
  std::string read_at(std::string_view name, int64_t offset, size_t size) const;
  // Writes `bytes` at `offset` of an existing file (a record write).
  void write_at(std::string_view name, int64_t offset, std::string_view bytes) const;
  // Appends under an exclusive advisory lock so nodes never interleave.
  void append(std::string_view name, std::string_view bytes) const;
  // Creates or truncates the file and writes `bytes`.
  void write_all(std::string_view name, std::string_view bytes) const;
  // Writes a new file beside it and renames it into place.
  void replace(std::string_view name, std::string_view bytes) const;
  void remove(std::string_view name) const;

 private:
  PathResolver resolver_;
};

}  // namespace yakka
