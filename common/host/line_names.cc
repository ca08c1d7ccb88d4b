/*
 * Converts between descriptor numbers and the line names that carry them, and tests whether a
 * descriptor is a connected stream socket. The name functions work on text alone; only
 * IsConnectedSocket asks the system about the descriptor.
 */
#include "common/host/line_names.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>

namespace yakka {

std::optional<int> ParseFdNumber(std::string_view text) {
  // Nine digits reach at most 999999999, which fits a 32-bit int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int fd = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return fd;
}

std::optional<int> HandedOverDescriptor(std::string_view line_name) {
  // The telnet prefix first: it ends in the plain one.
  for (std::string_view prefix : {kTelnetFdLinePrefix, kFdLinePrefix}) {
    // The first prefix that matches decides, so a bad number after it gives nothing.
    if (line_name.starts_with(prefix)) return ParseFdNumber(line_name.substr(prefix.size()));
  }
  return std::nullopt;
}

std::string HandedOverLineName(int fd, bool telnet) {
  return std::string(telnet ? kTelnetFdLinePrefix : kFdLinePrefix) + std::to_string(fd);
}

bool IsConnectedSocket(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int type = 0;
  socklen_t len = sizeof type;
  // Datagram sockets are turned away here.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage peer{};
  socklen_t peer_len = sizeof peer;
  // Fails for a socket without a peer, such as a listening one.
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) == 0;
}

}  // namespace yakka
