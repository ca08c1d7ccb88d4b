/*
 * Exercises the socket functions inside one process, which plays the copy and the starting command
 * in turn, or at once with a thread. Both ends belong to the same user, so the owner checks pass
 * and the tests cover naming, exclusive holding, one full exchange and silence.
 */
#include "resident/resident_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <cerrno>
#include <thread>

namespace yakka {
namespace {

// The process id keeps parallel test runs apart and the counter keeps calls within a run apart;
// the first name in process 4242 starts with YAKKATSR-unit-4242-0.
std::string TestAddress() {
  static int counter = 0;
  Environment env{{"YAKKATSR_ID=YAKKATSR-unit-" + std::to_string(getpid()) + "-" + std::to_string(counter++)}};
  return ResidentAddress(env);
}

TEST(ResidentSocketTest, NameIsAbstractAndPerUser) {
  std::string address = ResidentAddress(Environment{});
  EXPECT_EQ(address, std::string(1, '\0') + "YAKKATSR-" + std::to_string(geteuid()));
  EXPECT_EQ(ResidentAddress(Environment{{"YAKKATSR_ID=other"}}),
            std::string(1, '\0') + "other-" + std::to_string(geteuid()));
}

TEST(ResidentSocketTest, NoCopyAnswersNothing) {
  ResidentReply reply = AskResident(TestAddress(), resident_message::kPing, 200);
  EXPECT_EQ(reply.from, ResidentReply::From::kNobody);
  EXPECT_FALSE(reply.answer.has_value());
}

TEST(ResidentSocketTest, OnlyOneCopyHoldsTheName) {
  std::string address = TestAddress();
  int first = ListenResident(address);
  ASSERT_GE(first, 0);
  EXPECT_EQ(ListenResident(address), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  close(first);
  // The name is free the moment its holder closes it.
  int again = ListenResident(address);
  EXPECT_GE(again, 0);
  close(again);
}

// Waits (bounded) until `fd` is readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

TEST(ResidentSocketTest, RequestAndAnswer) {
  std::string address = TestAddress();
  int listener = ListenResident(address);
  ASSERT_GE(listener, 0);
  ResidentReply reply;
  // AskResident blocks until it is answered, so it needs its own thread; reply may be read only
  // after the join.
  std::thread client([&] { reply = AskResident(address, resident_message::kPop, 5000); });
  ASSERT_TRUE(Readable(listener));
  std::optional<ResidentRequest> request = AcceptConnection(listener);
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(request->allowed);  // the same user
  // ReadRequest waits zero milliseconds, so calling it before the message has arrived would fail.
  ASSERT_TRUE(Readable(request->fd));
  ASSERT_TRUE(ReadRequest(*request));
  EXPECT_EQ(request->text, resident_message::kPop);
  AnswerRequest(*request, resident_message::kBusy);
  client.join();
  EXPECT_EQ(reply.from, ResidentReply::From::kCopy);
  EXPECT_EQ(reply.answer, std::string(resident_message::kBusy));
  EXPECT_FALSE(AcceptConnection(listener).has_value());  // nothing waits: no wait
  close(listener);
}

// A copy that holds the name but does not answer is still there.
TEST(ResidentSocketTest, SilentCopyIsThereWithoutAnAnswer) {
  std::string address = TestAddress();
  int listener = ListenResident(address);
  ASSERT_GE(listener, 0);
  // The kernel completes the connect from the listen backlog without an accept, so the holder is
  // identified and the request sent; only the 50 ms wait for an answer runs out.
  ResidentReply reply = AskResident(address, resident_message::kQuit, 50);
  EXPECT_EQ(reply.from, ResidentReply::From::kCopy);
  EXPECT_FALSE(reply.answer.has_value());
  close(listener);
}

}  // namespace
}  // namespace yakka
