// The sysop's page status PAGESTAT.RA, a text file in the system directory
// that the host BBS keeps: 2 paging off, 3 no limit on the number of pages,
// anything else no effect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/files.h"

namespace yakka {

inline constexpr const char* kPageStatName = "PAGESTAT.RA";
// The page status when the file does not exist.
inline constexpr int kDefaultPageStatus = 1;

// The numeric value of the first line; an empty file holds no number: 0.
int DecodePageStat(const std::vector<std::string>& lines);

// At start-up: the status from `path` when it exists, else 1.
int ReadPageStat(const Files& files, std::string_view path);

}  // namespace yakka
