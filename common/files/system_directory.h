// The host BBS's system directory, from the environment variable RA.
#pragma once

#include <string>

#include "common/environment.h"

namespace yakka {

// The value of RA, found by its name after trimming and upper-casing (blanks
// allowed before "="), with leading blanks removed and a separator appended:
// "\" for a DOS path (drive letter or backslash), "/" otherwise. Empty when
// RA is not set. The value keeps its case: Linux paths are case-sensitive.
std::string FindSystemDirectory(const Environment& env);

}  // namespace yakka
