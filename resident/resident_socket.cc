/*
 * Carries short request and answer messages between processes over an abstract Unix socket of type
 * SOCK_SEQPACKET, so one send arrives as one recv and no framing is needed. The asking side
 * connects, compares the holder's uid with its own, sends and waits for the answer. The serving
 * side takes a connection through accept, read, and answer or drop, with the descriptor and the
 * peer's standing kept in ResidentRequest between those steps. None of the serving calls blocks,
 * which lets a poll loop drive them.
 */
#include "resident/resident_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace yakka {
namespace {

constexpr size_t kMaxMessage = 512;

socklen_t FillAddress(const std::string& address, sockaddr_un* sa) {
  std::memset(sa, 0, sizeof *sa);
  sa->sun_family = AF_UNIX;
  size_t length = std::min(address.size(), sizeof sa->sun_path);
  std::memcpy(sa->sun_path, address.data(), length);
  // The length covers only the bytes in use, because every byte counts in an abstract name,
  // trailing zeros included; the size of the whole struct would bind a padded name. The 14 bytes
  // of "\0YAKKATSR-1000" give the offset of sun_path plus 14.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLIN);
}

std::optional<std::string> Receive(int fd, int timeout_ms) {
  if (!WaitReadable(fd, timeout_ms)) return std::nullopt;
  char buffer[kMaxMessage];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  // Zero means the peer closed; callers see that, an error and a timeout as the same empty result.
  if (n <= 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

std::string ResidentAddress(const Environment& env) {
  std::string id(kResidentIdentifier);
  if (std::optional<std::string> named = env.get("YAKKATSR_ID"); named && !named->empty()) id = *named;
  std::string address(1, '\0');
  address += id + "-" + std::to_string(geteuid());
  return address;
}

ResidentReply AskResident(const std::string& address, std::string_view request, int timeout_ms) {
  ResidentReply reply;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  sockaddr_un sa;
  socklen_t length = FillAddress(address, &sa);
  if (connect(fd, reinterpret_cast<sockaddr*>(&sa), length) == 0) {
    // The credentials are those of the process that bound the name.
    ucred holder{};
    socklen_t size = sizeof holder;
    bool ours = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0 && size == sizeof holder &&
                holder.uid == geteuid();
    reply.from = ours ? ResidentReply::From::kCopy : ResidentReply::From::kStranger;
    if (ours && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      reply.answer = Receive(fd, timeout_ms);
    }
  }
  close(fd);
  return reply;
}

int ListenResident(const std::string& address) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un sa;
  socklen_t length = FillAddress(address, &sa);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), length) != 0 || listen(fd, 8) != 0) {
    // close() may overwrite errno, and the caller tells a taken name from other failures by it.
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::optional<ResidentRequest> AcceptConnection(int listener) {
  int fd;
  do {
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  ResidentRequest request;
  request.fd = fd;
  ucred peer{};
  socklen_t size = sizeof peer;
  // When the credentials cannot be read, allowed keeps its default of false.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer) {
    request.allowed = peer.uid == geteuid() || peer.uid == 0;
  }
  return request;
}

bool ReadRequest(ResidentRequest& request) {
  std::optional<std::string> text = Receive(request.fd, 0);
  if (!text) return false;
  request.text = std::move(*text);
  return true;
}

void AnswerRequest(ResidentRequest& request, std::string_view answer) {
  if (request.fd < 0) return;
  send(request.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  DropRequest(request);
}

void DropRequest(ResidentRequest& request) {
  if (request.fd < 0) return;
  close(request.fd);
  // The -1 turns a second answer or drop into a no-op, so a reused descriptor number is not closed
  // by mistake.
  request.fd = -1;
}

}  // namespace yakka
