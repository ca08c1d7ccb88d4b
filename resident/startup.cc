#include "resident/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/files/path_resolver.h"
#include "common/files/system_directory.h"
#include "resident/command_line.h"
#include "resident/messages.h"
#include "resident/reason_popup.h"
#include "resident/resident_copy.h"
#include "resident/resident_socket.h"

namespace yakka {
namespace {

// The installed test and the pop-up request are answered at once; removal
// waits for a pop-up on screen to be put back first.
constexpr int kAnswerTimeoutMs = 2000;

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int Pop(const std::string& address, MessageWriter& out) {
  ResidentReply reply = AskResident(address, resident_message::kPop, kAnswerTimeoutMs);
  if (reply.from == ResidentReply::From::kStranger) {
    out.line(kNameTakenText);
    return 1;
  }
  if (!reply.answer) {
    out.line(reply.from == ResidentReply::From::kNobody ? kPopNotInstalledText : kPopNoAnswerText);
    return 1;
  }
  const std::string& answer = *reply.answer;
  if (StartsWith(answer, resident_message::kFailed)) {
    out.line("YAKKATSR cannot show the reason: " + answer.substr(resident_message::kFailed.size()));
    return 1;
  }
  if (answer == resident_message::kDenied) {
    out.line("YAKKATSR belongs to another user.");
    return 1;
  }
  return 0;
}

// A copy that does not confirm (or does not answer at all) stays.
int Remove(const std::string& address, MessageWriter& out) {
  ResidentReply reply = AskResident(address, resident_message::kQuit, kAnswerTimeoutMs);
  const bool gone = reply.answer == resident_message::kGone;
  out.line(gone ? kRemovedText : kUnableToRemoveText);
  return gone ? 0 : 1;
}

// The keyboards that can be read; the ones that cannot are told to the
// sysop, since the hot key would silently not work.
std::vector<Keyboard> OpenKeyboards(const Environment& env, std::vector<std::string>* notes) {
  std::vector<Keyboard> keyboards;
  std::vector<std::string> paths = KeyboardPaths(env);
  for (const std::string& path : paths) {
    std::string error;
    int fd = OpenKeyboard(path, &error);
    if (fd < 0) {
      notes->push_back("YAKKATSR cannot read the keyboard " + error);
      continue;
    }
    keyboards.push_back(Keyboard{fd, path, {}});
  }
  // An empty $YAKKATSR_KEYBOARD says "no keyboard" on purpose.
  if (paths.empty() && !env.get("YAKKATSR_KEYBOARD")) {
    notes->push_back("YAKKATSR found no keyboard: use yakkatsr --pop as the hot key.");
  }
  return keyboards;
}

// What the resident copy tells the starting command once it holds the name
// (or could not take it).
constexpr std::string_view kListening = "OK";
constexpr std::string_view kNameTaken = "TAKEN";

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

void Tell(int fd, std::string_view text) {
  while (write(fd, text.data(), text.size()) < 0 && errno == EINTR) {
  }
  close(fd);
}

int Install(const Environment& env, const StartupRequest& request, const OutputColours& colours,
            const std::string& address, MessageWriter& out) {
  PathResolver resolver(env);
  PopupSettings settings;
  settings.system_directory = AbsoluteSystemDirectory(resolver, FindSystemDirectory(env));
  settings.screen_path = ScreenPath(env);
  settings.attribute = colours.popup;
  settings.ticks = PopupTicks(request.display_time);

  std::vector<std::string> notes;
  {
    TextScreen screen;
    std::string error;
    if (!screen.open(settings.screen_path, &error)) notes.push_back("YAKKATSR cannot reach the screen " + error);
  }
  std::vector<Keyboard> keyboards = OpenKeyboards(env, &notes);

  std::vector<int> keep;
  for (const Keyboard& keyboard : keyboards) keep.push_back(keyboard.fd);
  int ready = -1;
  switch (Detach(keep, &ready)) {
    case Detached::kFailed:
      out.line("YAKKATSR cannot install: the resident copy did not start.");
      return 1;
    case Detached::kStarter: {
      // The copy takes the name itself, so that the socket's credentials
      // are those of the process that answers it.
      std::string word = ReadAll(ready);
      close(ready);
      if (word == kListening) {
        out.line(kInstalledText);
        for (const std::string& note : notes) out.line(note);
        return 0;
      }
      if (word == kNameTaken) {
        out.line(kAlreadyInstalledText);  // another copy came up since the test
      } else {
        out.line("YAKKATSR cannot install: " + (word.empty() ? "the resident copy ended." : word));
      }
      return 1;
    }
    case Detached::kResident:
      break;
  }
  int listener = ListenResident(address);
  if (listener < 0) {
    Tell(ready, errno == EADDRINUSE ? kNameTaken : std::string_view(std::strerror(errno)));
    return 0;
  }
  Tell(ready, kListening);
  SystemClock clock;
  ReasonPopup popup(settings, resolver, clock);
  RunResidentCopy(listener, keyboards, popup);
  return 0;
}

}  // namespace

int RunYakkatsr(int argc, char** argv) {
  Environment env = Environment::FromProcess();
  StartupRequest request = ParseCommandLine(CommandLineText(argc, argv));
  bool monochrome = env.get("NO_COLOR").has_value();
  std::optional<std::string> term = env.get("TERM");
  bool ansi = isatty(STDOUT_FILENO) && term != "dumb";
  const OutputColours& colours = monochrome ? kMonochromeOutput : kColourOutput;
  MessageWriter out(stdout, ansi, monochrome);
  std::string address = ResidentAddress(env);

  // The hot key's stand-in speaks only when something is wrong, so that a
  // key binding can run it without noise.
  if (request.action == StartupAction::kPop) {
    out.set_colour(colours.message);
    return Pop(address, out);
  }

  out.set_colour(colours.version);
  out.line(kVersionLine);
  out.line("");
  out.set_colour(colours.message);
  // A copy is installed when a process of this user holds the name, even
  // one too busy or stuck to answer.
  ResidentReply ping = AskResident(address, resident_message::kPing, kAnswerTimeoutMs);
  // Every answer but "installed" and "removed" is a failure to a script.
  if (ping.from == ResidentReply::From::kStranger) {
    out.line(kNameTakenText);
    return 1;
  }
  bool installed = ping.from == ResidentReply::From::kCopy;
  if (request.action == StartupAction::kRemove) {
    if (installed) return Remove(address, out);
    out.line(kNotInstalledText);
    return 1;
  }
  if (installed) {
    out.line(kAlreadyInstalledText);
    return 1;
  }
  return Install(env, request, colours, address, out);
}

}  // namespace yakka
