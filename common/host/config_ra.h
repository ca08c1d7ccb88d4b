// The host BBS's system configuration CONFIG.RA, as far as the door uses it.
#pragma once

#include <string_view>

#include "common/files/files.h"
#include "common/host/bbs_config.h"

namespace yakka {

inline constexpr const char* kConfigRaName = "CONFIG.RA";
// The door reads the first record of this length.
inline constexpr size_t kConfigRaRecordSize = 3186;

// Any bytes: a short record reads as if the rest were zero.
BbsConfig DecodeConfigRa(std::string_view record);

// A fresh CONFIG.RA for a sysop whose BBS has none: the fields the door
// reads as `config` holds them (texts as given, not upper-cased), every
// other byte zero.
std::string EncodeConfigRa(const BbsConfig& config);

// The end of the last field the door reads (the yell length).
inline constexpr size_t kConfigRaFieldsEnd = 1489;

// Reads `path` (the system directory + "CONFIG.RA"); failures are FileErrors.
// A file that ends before kConfigRaFieldsEnd is error 62: its zeros would
// be taken for page hours, the sysop's name and the message-base directory.
BbsConfig ReadConfigRa(const Files& files, std::string_view path);

}  // namespace yakka
