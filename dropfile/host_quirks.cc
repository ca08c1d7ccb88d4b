#include "dropfile/host_quirks.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace yakka {

namespace {

// WWIV 5 writes comm type 0 for telnet callers too, with the caller's
// socket on line 2; that needs no record, as no host's comm type 0 is
// taken for local mode (see yakkadrop).
constexpr HostQuirks kKnownHosts[] = {
    {"WWIV 5", DropFormat::kDoor32Sys, "WWIV 5", nullptr, true, false, false, true},
    {"WWIV 5", DropFormat::kDoorSys, nullptr, "00:01", false, true, true, true},
};

bool LooksLikeAName(const std::string& text) {
  const auto is_digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  const auto is_letter = [](unsigned char c) { return std::isalpha(c) != 0; };
  return std::none_of(text.begin(), text.end(), is_digit) && std::any_of(text.begin(), text.end(), is_letter);
}

bool WroteIt(const HostQuirks& host, const DropInfo& info) {
  if (host.format != info.format) return false;
  if (host.bbs_name_prefix) {
    const std::string prefix = host.bbs_name_prefix;
    // "WWIV 5" and "WWIV 5.9.0", not "WWIV 50".
    return info.bbs_name.starts_with(prefix) &&
           (info.bbs_name.size() == prefix.size() || info.bbs_name[prefix.size()] == '.' ||
            info.bbs_name[prefix.size()] == ' ');
  }
  return host.fixed_last_time && info.last_time == host.fixed_last_time &&
         (!host.data_phone_is_name || LooksLikeAName(info.data_phone));
}

}  // namespace

std::optional<HostQuirks> KnownHost(const DropInfo& info) {
  const auto found = std::find_if(std::begin(kKnownHosts), std::end(kKnownHosts),
                                  [&](const HostQuirks& host) { return WroteIt(host, info); });
  if (found == std::end(kKnownHosts)) return std::nullopt;
  return *found;
}

void ApplyHostQuirks(const HostQuirks& quirks, DropInfo& info) {
  // Rounded down: the door never gives the caller time the host did not.
  if (quirks.minutes_left_in_seconds) info.minutes_left /= 60;
  if (quirks.call_time_is_write_time) info.call_time.clear();
  if (quirks.data_phone_is_name) info.data_phone.clear();
  if (quirks.fixed_last_time) info.last_time.clear();
  if (quirks.no_call_identity) info.no_call_identity = true;
}

}  // namespace yakka
