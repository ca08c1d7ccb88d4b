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
  EXPECT_FALSE(AskResident(TestAddress(), resident_message::kPing, 200).has_value());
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

// Waits (bounded) until a connection is queued on the listener.
bool Pending(int listener) {
  pollfd p{listener, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

TEST(ResidentSocketTest, RequestAndAnswer) {
  std::string address = TestAddress();
  int listener = ListenResident(address);
  ASSERT_GE(listener, 0);
  std::optional<std::string> answer;
  std::thread client([&] { answer = AskResident(address, resident_message::kPop, 5000); });
  ASSERT_TRUE(Pending(listener));
  std::optional<ResidentRequest> request = AcceptRequest(listener, 5000);
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(request->allowed);  // the same user
  EXPECT_EQ(request->text, resident_message::kPop);
  AnswerRequest(*request, resident_message::kBusy);
  client.join();
  EXPECT_EQ(answer, std::string(resident_message::kBusy));
  close(listener);
}

TEST(ResidentSocketTest, SilentPeerDoesNotHoldUpTheNext) {
  std::string address = TestAddress();
  int listener = ListenResident(address);
  ASSERT_GE(listener, 0);
  int silent = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, address.data(), address.size());
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&sa),
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size())),
            0);
  ASSERT_TRUE(Pending(listener));
  EXPECT_FALSE(AcceptRequest(listener, 20).has_value());

  std::optional<std::string> answer;
  std::thread client([&] { answer = AskResident(address, resident_message::kPing, 5000); });
  ASSERT_TRUE(Pending(listener));
  std::optional<ResidentRequest> request = AcceptRequest(listener, 5000);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->text, resident_message::kPing);
  AnswerRequest(*request, kResidentIdentifier);
  client.join();
  EXPECT_EQ(answer, std::string(kResidentIdentifier));
  close(silent);
  close(listener);
}

}  // namespace
}  // namespace yakka
