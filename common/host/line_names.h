// How a line is named to the door (YAKKA_COMn): a device path, or a
// descriptor the BBS or yakkadrop hands over already open, as fd:N (a tty
// or a socket of raw bytes) or telnet:fd:N (a socket speaking telnet).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yakka {

inline constexpr std::string_view kFdLinePrefix = "fd:";
inline constexpr std::string_view kTelnetFdLinePrefix = "telnet:fd:";

// The descriptor number of "N" (decimal digits only), if it is one.
std::optional<int> ParseFdNumber(std::string_view text);

// The descriptor of an fd:N or telnet:fd:N name; nothing for a device path
// or a malformed number.
std::optional<int> HandedOverDescriptor(std::string_view line_name);

// The name of descriptor `fd` handed over as a telnet or a plain line.
std::string HandedOverLineName(int fd, bool telnet);

// True for a connected stream socket.
bool IsConnectedSocket(int fd);

}  // namespace yakka
