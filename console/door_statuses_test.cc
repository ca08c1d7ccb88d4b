// Asking every door at once, against doors played by threads on real Unix
// sockets.
#include "console/door_statuses.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "common/environment.h"
#include "common/sharing/console_session.h"
#include "console/scripted_door_fake.h"
#include "tests/support/temp_dir.h"

namespace yakka {
namespace {

namespace cp = console_protocol;

using test::HelloOf;
using test::ScriptedDoor;

// Sets the caller alone, which is enough to tell the doors apart; a reply puts this frame straight
// behind the door's hello.
std::string StatusOf(const std::string& caller) {
  cp::NodeStatus status;
  status.caller = caller;
  return cp::EncodeFrame(cp::FrameType::kStatus, cp::EncodeStatus(status));
}

TEST(AskDoors, GivesEachDoorsStatusOrWhyNotInNodeOrder) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ASSERT_FALSE(run.path.empty()) << run.error;
  struct Case {
    std::string reply;
    std::string caller;  // the status's; empty: none
    std::string error;   // found in the error; empty: none
  };
  const Case cases[] = {
      {HelloOf(cp::kVersion) + StatusOf("Anna"), "Anna", ""},
      {cp::EncodeFrame(cp::FrameType::kBye, "Caf\x82 is full\r\n"), "", "Caf\xC3\xA9 is full"},
      {HelloOf(cp::kVersion + 1), "", ": the door speaks console protocol version 2, this console 1"},
      {"", "", ": no door answered"},
      // Ended after its hello: nothing to list, nothing to say.
      {HelloOf(cp::kVersion), "", ""},
  };
  // Held by pointer because a ScriptedDoor can be neither copied nor moved: its thread works on
  // `this`.
  std::vector<std::unique_ptr<ScriptedDoor>> doors;
  for (const Case& c : cases) {
    // The size is read before the new door goes in, so case 0 becomes node 1 and case 4 node 5.
    doors.push_back(std::make_unique<ScriptedDoor>(run.path, static_cast<int>(doors.size()) + 1));
    doors.back()->answer(c.reply);
  }
  // What a killed door leaves: a socket nobody listens on.
  const std::string stale = ConsoleSocketPath(run.path, 9);
  // Bound but never listened on, so a connect is refused; AskDoors drops that error and leaves the
  // answer empty.
  const int stale_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, stale.c_str(), stale.size() + 1);
  ASSERT_EQ(::bind(stale_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  const std::vector<DoorAnswer> answers = AskDoors(FindDoors(run.path), run.access);
  ASSERT_EQ(answers.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(answers[i].node, static_cast<int>(i) + 1);
    EXPECT_EQ(answers[i].status ? answers[i].status->caller : "", cases[i].caller);
    // An expected empty error needs the exact comparison, as find("") succeeds in whatever text it
    // is given.
    if (cases[i].error.empty()) EXPECT_EQ(answers[i].error, "");
    else EXPECT_NE(answers[i].error.find(cases[i].error), std::string::npos) << answers[i].error;
  }
  EXPECT_EQ(answers.back().node, 9);
  EXPECT_FALSE(answers.back().status);
  EXPECT_EQ(answers.back().error, "") << "a stale socket is no news";
  ::close(stale_fd);
}

// Asked one after the other, node 1 would hold its reply past the hello timeout and Anna would be
// missing. Asked together, node 2's hello releases it at once.
TEST(AskDoors, ADoorThatIsSlowToAnswerHoldsNoOtherBack) {
  test::TempDir dir;
  const RunDirectory run = FindRunDirectory(Environment{{"YAKKA_RUN=" + dir.path()}});
  ASSERT_FALSE(run.path.empty()) << run.error;
  // Node 1 answers only once node 2 has been asked too, or after longer
  // than a door may take to greet.
  std::promise<void> second_asked;
  // Shared because the lambda below is stored in a std::function, which needs a callable that can
  // be copied; a plain future can only be moved.
  std::shared_future<void> asked = second_asked.get_future().share();
  // Declared after the promise, so their destructors join the threads while the promise that node
  // 2's thread sets still exists.
  ScriptedDoor first(run.path, 1), second(run.path, 2);
  // The wait has a limit, so that a failing run still ends: the thread gives up and the
  // destructor's join returns.
  first.answer(HelloOf(cp::kVersion) + StatusOf("Anna"), false,
               [asked] { asked.wait_for(std::chrono::milliseconds(ConsoleSession::kHelloTimeoutMs + 2000)); });
  second.answer(HelloOf(cp::kVersion) + StatusOf("Bert"), false, [&] { second_asked.set_value(); });
  const std::vector<DoorAnswer> answers = AskDoors(FindDoors(run.path), run.access);
  ASSERT_EQ(answers.size(), 2u);
  // Falls back to the error, so a failure shows why the status is missing.
  EXPECT_EQ(answers[0].status ? answers[0].status->caller : answers[0].error, "Anna");
  EXPECT_EQ(answers[1].status ? answers[1].status->caller : answers[1].error, "Bert");
}

}  // namespace
}  // namespace yakka
