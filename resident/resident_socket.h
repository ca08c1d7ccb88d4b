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

// Who holds the name, and what it answered.
struct ResidentReply {
  enum class From {
    kNobody,    // no process holds the name: not installed
    kStranger,  // a process of another user holds it; it is not asked
    kCopy,      // this user's copy (a process of this user)
  };
  From from = From::kNobody;
  // The copy's answer; nothing when it gave none within the time.
  std::optional<std::string> answer;
};

// Asks the copy at `address`, waiting at most `timeout_ms` for its answer.
// The holder's credentials are checked before anything is sent, so a name
// taken by another user can neither fake answers nor read requests.
ResidentReply AskResident(const std::string& address, std::string_view request, int timeout_ms);

// Takes the name; -1 with errno set (EADDRINUSE: a copy holds it already).
int ListenResident(const std::string& address);

struct ResidentRequest {
  int fd = -1;
  bool allowed = false;  // the peer is this user or root
  std::string text;
};

// Accepts one waiting connection without waiting for its request (the
// listener does not block); nothing when none is waiting.
std::optional<ResidentRequest> AcceptConnection(int listener);
// Reads the request of an accepted connection once it is readable; false
// when the peer closed or sent nothing.
bool ReadRequest(ResidentRequest& request);

// Sends the answer and closes the connection.
void AnswerRequest(ResidentRequest& request, std::string_view answer);
// Closes the connection unanswered.
void DropRequest(ResidentRequest& request);

}  // namespace yakka
