// Every file name the programs open goes through here. DOS names from the
// host BBS's files become Linux paths: "\" and "/" both separate
// directories, a drive letter X: maps to $YAKKA_DRIVE_X, and a name that does
// not exist as written is found case-insensitively, one level at a time.
#pragma once

#include <string>
#include <string_view>

#include "common/environment.h"

namespace yakka {

class PathResolver {
 public:
  explicit PathResolver(const Environment& env);

  // The Linux path for `name`. For a file that does not exist yet, the
  // directories are resolved and the last part kept as given, unless a file
  // of that name in another case exists already.
  std::string resolve(std::string_view name) const;

  // `name` with its separators and drive mapped and nothing looked up: the
  // path resolve() gives whenever the name exists as written, so a caller
  // may try it first and resolve only when nothing is there.
  std::string as_written(std::string_view name) const;

  // True when the directory part of `name` does not exist (for error 76).
  bool directory_missing(std::string_view name) const;

 private:
  std::string drive_root(char letter) const;
  // Where `name` starts (a drive's root, "/" or "" for the current
  // directory) and what is left of it after that.
  std::string start(std::string_view name, std::string_view& rest) const;

  Environment env_;
};

}  // namespace yakka
