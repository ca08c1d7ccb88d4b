#include "resident/resident_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "common/clock.h"
#include "resident/resident_socket.h"

namespace yakka {
namespace {

// A request is one short packet sent right after connecting; a peer that
// connects and says nothing is dropped after this long. Connections wait
// side by side, so a silent one holds up no other.
constexpr int kRequestTimeoutMs = 500;
// Connections waiting for their request at most; past it the oldest one of
// another user goes first, so they cannot crowd out this user's own.
constexpr size_t kMaxWaiting = 32;

struct Waiting {
  ResidentRequest request;
  int64_t deadline_ms;
};

void Admit(std::vector<Waiting>& waiting, ResidentRequest request) {
  if (waiting.size() >= kMaxWaiting) {
    auto drop = std::find_if(waiting.begin(), waiting.end(), [](const Waiting& w) { return !w.request.allowed; });
    if (drop == waiting.end()) drop = waiting.begin();
    DropRequest(drop->request);
    waiting.erase(drop);
  }
  waiting.push_back({request, MonotonicMs() + kRequestTimeoutMs});
}

void CloseAllBut(std::vector<int> keep) {
  keep.push_back(STDERR_FILENO);
  std::sort(keep.begin(), keep.end());
  unsigned first = STDERR_FILENO + 1;
  for (int fd : keep) {
    if (fd < static_cast<int>(first)) continue;
    if (static_cast<unsigned>(fd) > first) close_range(first, static_cast<unsigned>(fd) - 1, 0);
    first = static_cast<unsigned>(fd) + 1;
  }
  close_range(first, ~0U, 0);
}

// Reads what a keyboard holds; false when the device is gone.
bool ReadKeyboard(Keyboard& keyboard, int* presses) {
  char buffer[24 * 64];
  for (;;) {
    ssize_t n = read(keyboard.fd, buffer, sizeof buffer);
    if (n > 0) {
      *presses += keyboard.decoder.feed(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

std::string Pop(ReasonPopup& popup) {
  // A second request while the reason shows is ignored.
  if (popup.active()) return std::string(resident_message::kBusy);
  std::string error;
  if (!popup.start(&error)) return std::string(resident_message::kFailed) + error;
  return std::string(resident_message::kPopping);
}

}  // namespace

Detached Detach(std::vector<int> keep, int* ready) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return Detached::kFailed;
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return Detached::kFailed;
  }
  if (child > 0) {
    close(pipe_fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      close(pipe_fds[0]);
      return Detached::kFailed;
    }
    *ready = pipe_fds[0];
    return Detached::kStarter;
  }
  close(pipe_fds[0]);
  *ready = pipe_fds[1];
  keep.push_back(pipe_fds[1]);
  // The middle process leads a new session and leaves it at once, so the
  // resident copy can never get a controlling terminal back.
  if (setsid() < 0) _exit(1);
  pid_t resident = fork();
  if (resident < 0) _exit(1);
  if (resident > 0) _exit(0);
  if (chdir("/") != 0) _exit(1);
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) _exit(1);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
  if (null > STDERR_FILENO) close(null);
  CloseAllBut(std::move(keep));
  return Detached::kResident;
}

void RunResidentCopy(int listener, std::vector<Keyboard>& keyboards, ReasonPopup& popup) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  int signals = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);

  std::vector<Waiting> waiting;
  // Answers one request; true when it asked the copy to end.
  auto serve = [&](ResidentRequest& request) {
    if (!request.allowed) {
      AnswerRequest(request, resident_message::kDenied);
    } else if (request.text == resident_message::kPing) {
      AnswerRequest(request, kResidentIdentifier);
    } else if (request.text == resident_message::kPop) {
      AnswerRequest(request, Pop(popup));
    } else if (request.text == resident_message::kQuit) {
      popup.finish();
      close(listener);
      AnswerRequest(request, resident_message::kGone);
      return true;
    } else {
      AnswerRequest(request, resident_message::kDenied);
    }
    return false;
  };

  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({signals, POLLIN, 0});
    fds.push_back({listener, POLLIN, 0});
    for (const Keyboard& keyboard : keyboards) fds.push_back({keyboard.fd, POLLIN, 0});
    const size_t first_waiting = fds.size();
    for (const Waiting& w : waiting) fds.push_back({w.request.fd, POLLIN, 0});
    int64_t timeout = popup.active() ? popup.ms_left() : -1;
    for (const Waiting& w : waiting) {
      int64_t left = std::max<int64_t>(0, w.deadline_ms - MonotonicMs());
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(timeout, INT_MAX))) < 0 &&
        errno != EINTR) {
      break;
    }

    if (popup.active() && popup.ms_left() == 0) popup.finish();
    if (fds[0].revents & POLLIN) break;

    // Keyboards before requests: what was typed first is served first.
    int presses = 0;
    for (size_t i = keyboards.size(); i-- > 0;) {
      if (fds[2 + i].revents == 0) continue;
      if (!ReadKeyboard(keyboards[i], &presses)) {
        close(keyboards[i].fd);
        keyboards.erase(keyboards.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if (presses > 0) Pop(popup);

    // Requests in the order they came; a connection that said nothing in
    // time, or closed, is dropped.
    const int64_t now = MonotonicMs();
    bool quit = false;
    std::vector<Waiting> still;
    for (size_t i = 0; i < waiting.size(); ++i) {
      Waiting& w = waiting[i];
      if (!quit && fds[first_waiting + i].revents != 0) {
        if (ReadRequest(w.request)) {
          quit = serve(w.request);
        } else {
          DropRequest(w.request);
        }
      } else if (quit || now >= w.deadline_ms) {
        DropRequest(w.request);
      } else {
        still.push_back(w);
      }
    }
    waiting.swap(still);
    if (quit) {
      for (Waiting& w : waiting) DropRequest(w.request);
      if (signals >= 0) close(signals);
      return;
    }
    if (fds[1].revents & POLLIN) {
      while (std::optional<ResidentRequest> request = AcceptConnection(listener)) Admit(waiting, *request);
    }
  }
  for (Waiting& w : waiting) DropRequest(w.request);
  popup.finish();
  close(listener);
  if (signals >= 0) close(signals);
}

}  // namespace yakka
