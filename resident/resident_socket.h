// How the starting command and the resident copy speak: an abstract Unix
// socket per user, named after the resident identifier. A copy is installed
// when the socket answers. Abstract names vanish with the process that held
// them, so a copy that died leaves nothing to clean up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/environment.h"

namespace yakka {

inline constexpr std::string_view kResidentIdentifier = "YAKKATSR";

// One request per connection, one answer back.
namespace resident_message {
inline constexpr std::string_view kPing = "PING";  // answered with the identifier
inline constexpr std::string_view kPop = "POP";    // kPopping, or kBusy during a pop-up
inline constexpr std::string_view kQuit = "QUIT";  // kGone once the name is free
inline constexpr std::string_view kPopping = "OK";
inline constexpr std::string_view kBusy = "BUSY";
inline constexpr std::string_view kGone = "BYE";
inline constexpr std::string_view kDenied = "DENIED";
// A pop-up that could not be shown: this prefix, then why.
inline constexpr std::string_view kFailed = "FAILED ";
}  // namespace resident_message

// "\0" + identifier + "-" + uid. $YAKKATSR_ID replaces the identifier in the
// name, so that tests and a second sysop session can keep apart.
std::string ResidentAddress(const Environment& env);

// The answer of the copy at `address`, or nothing when no copy answers
// within `timeout_ms`.
std::optional<std::string> AskResident(const std::string& address, std::string_view request,
                                       int timeout_ms);

// Takes the name; -1 with errno set (EADDRINUSE: a copy holds it already).
int ListenResident(const std::string& address);

struct ResidentRequest {
  int fd = -1;
  bool allowed = false;  // the peer is this user or root
  std::string text;
};

// Accepts one connection and reads its request, waiting at most
// `timeout_ms` for it. Nothing when no request came.
std::optional<ResidentRequest> AcceptRequest(int listener, int timeout_ms);

// Sends the answer and closes the connection.
void AnswerRequest(ResidentRequest& request, std::string_view answer);

}  // namespace yakka
