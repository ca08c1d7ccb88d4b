#include "console/door_statuses.h"

#include <poll.h>

#include <algorithm>
#include <memory>

#include "common/clock.h"
#include "common/sharing/console_session.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

// A door being asked: its connection and conversation until it answered.
struct Asking {
  std::unique_ptr<ConsolePeer> peer;
  std::unique_ptr<ConsoleSession> session;
  std::string socket_path;
  int64_t deadline_ms = 0;
};

// Why a door that ended its conversation gave no status.
std::string WhyNot(const ConsoleSession& session, const std::string& socket_path) {
  if (session.end() == SessionEnd::kBye && !session.greeted()) return session.end_message();
  if (session.end() == SessionEnd::kWrongVersion) return socket_path + ": " + session.end_message();
  if (!session.greeted()) return socket_path + ": no door answered";
  return "";  // it ended after its hello, before any status
}

// Carries out what came from the door; true once it is done with.
bool Take(Asking& asking, DoorAnswer& answer, int64_t now) {
  ConsoleSession& session = *asking.session;
  const bool was_greeted = session.greeted();
  auto take = [&](const std::vector<ConsoleEvent>& events) {
    for (const ConsoleEvent& event : events) {
      if (event.kind == ConsoleEvent::Kind::kStatus) {
        answer.status = event.status;
        return true;
      }
      if (event.kind == ConsoleEvent::Kind::kEnded) {
        answer.error = WhyNot(session, asking.socket_path);
        return true;
      }
    }
    return false;
  };
  while (std::optional<cp::Frame> frame = asking.peer->next_frame())
    if (take(session.take(*frame))) return true;
  if (!asking.peer->open()) return take(session.closed());
  if (!was_greeted && session.greeted()) asking.deadline_ms = now + kStatusWaitMs;
  if (take(session.tick(now))) return true;
  // Greeted, but no status in time: nothing to list, nothing to say.
  return now >= asking.deadline_ms;
}

}  // namespace

namespace {

// At most this many connections at once, so that a system of thousands of
// nodes stays well inside the descriptors a process may have.
constexpr size_t kAskedAtOnce = 256;

std::vector<DoorAnswer> AskSome(const std::vector<DoorEntry>& doors, const ConsoleAccess& access) {
  std::vector<DoorAnswer> answers(doors.size());
  std::vector<Asking> asking(doors.size());
  std::vector<size_t> open;  // indexes still waiting for an answer
  cp::ConsoleHello hello;
  hello.mode = cp::Mode::kList;
  for (size_t i = 0; i < doors.size(); ++i) {
    answers[i].node = doors[i].node;
    std::string error;
    asking[i].peer = ConsolePeer::Connect(doors[i].socket_path, access, error);
    if (!asking[i].peer) {
      // A socket no door listens on any more is what a killed door leaves.
      if (error.find("Connection refused") == std::string::npos && error.find("No such file") == std::string::npos)
        answers[i].error = error;
      continue;
    }
    const int64_t now = MonotonicMs();
    asking[i].session = std::make_unique<ConsoleSession>(hello, now);
    asking[i].socket_path = doors[i].socket_path;
    asking[i].deadline_ms = now + ConsoleSession::kHelloTimeoutMs;
    // A hello is a few bytes: a fresh socket takes it at once.
    for (std::string& frame : asking[i].session->take_outgoing()) asking[i].peer->send(std::move(frame));
    open.push_back(i);
  }
  std::vector<pollfd> fds;
  while (!open.empty()) {
    int64_t now = MonotonicMs();
    int64_t next_deadline = asking[open.front()].deadline_ms;
    fds.clear();
    for (size_t i : open) {
      fds.push_back({asking[i].peer->fd(), POLLIN, 0});
      next_deadline = std::min(next_deadline, asking[i].deadline_ms);
    }
    poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(0, next_deadline - now)));
    now = MonotonicMs();
    std::vector<size_t> still;
    for (size_t k = 0; k < open.size(); ++k) {
      Asking& door = asking[open[k]];
      if (fds[k].revents) door.peer->read_available();
      if (Take(door, answers[open[k]], now)) {
        door.peer.reset();  // the door need not wait for this console to go
        continue;
      }
      still.push_back(open[k]);
    }
    open.swap(still);
  }
  return answers;
}

}  // namespace

std::vector<DoorAnswer> AskDoors(const std::vector<DoorEntry>& doors, const ConsoleAccess& access) {
  std::vector<DoorAnswer> answers;
  for (size_t at = 0; at < doors.size(); at += kAskedAtOnce) {
    const auto first = doors.begin() + static_cast<ptrdiff_t>(at);
    const auto last = doors.begin() + static_cast<ptrdiff_t>(std::min(doors.size(), at + kAskedAtOnce));
    for (DoorAnswer& answer : AskSome(std::vector<DoorEntry>(first, last), access)) answers.push_back(std::move(answer));
  }
  return answers;
}

}  // namespace yakka
