/*
 * Starts the door program for a test, either in a tmux session (StartDoor) or in place of the
 * calling process (ExecDoor). Both take their words from DoorArgv and their variables from
 * DoorEnvironment, so a change there reaches both. The last two functions turn a wait for text
 * into a test result that shows what had arrived instead.
 */
#include "tests/support/door_launcher.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace yakka::test {

void ClearStaleFaketimeFiles() {
  // The faketime wrapper makes /dev/shm/sem.faketime_sem_PID and
  // faketime_shm_PID with O_EXCL and removes them as it ends; a wrapper
  // killed with its door leaves them, and a later wrapper that gets the
  // same process number then fails to start ("only works on platforms that
  // support the sem_open() system call").
  std::error_code error;
  // With the error code, a /dev/shm that can't be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string prefix : {"sem.faketime_sem_", "faketime_shm_"}) {
      if (!name.starts_with(prefix)) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      // Signal 0 only asks whether the process exists. Just ESRCH proves it gone; EPERM means it
      // runs under another user and its files must stay. A name without a number gives 0, which
      // kill would take as the caller's own process group.
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        std::filesystem::remove(entry.path(), error);
      }
    }
  }
}

// Wrappers come first because each runs the words after it: wrapper, faketime and its time, the
// door, /F, then the arguments. Asking for a faketime also clears stale files as a side effect.
std::vector<std::string> DoorArgv(const DoorLaunch& launch) {
  std::vector<std::string> argv = launch.wrapper;
  if (!launch.faketime.empty()) {
    ClearStaleFaketimeFiles();
    argv.insert(argv.end(), {"faketime", launch.faketime});
  }
  argv.push_back(std::string(YAKKA_BIN_DIR) + "/yakka");
  if (launch.forced) argv.push_back("/F");
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  return argv;
}

std::map<std::string, std::string> DoorEnvironment(const DoorLaunch& launch) {
  // try_emplace keeps an entry that is already there, so what the test puts in launch.env wins
  // over these defaults.
  std::map<std::string, std::string> env = launch.env;
  if (!launch.system_dir.empty()) env.try_emplace("RA", launch.system_dir);
  if (!launch.line.empty()) env.try_emplace("YAKKA_COM1", launch.line);
  env.try_emplace("YAKKA_SPEAKER", "off");
  env.try_emplace("YAKKA_LOCKS", "");
  return env;
}

std::unique_ptr<TmuxSession> StartDoor(const DoorLaunch& launch) {
  // Nothing of the test's own environment may stand in for a missing RA.
  std::string script = launch.system_dir.empty() ? "unset RA; " : "";
  // If `before` fails the door is not run, and the status reported is that of `before`.
  if (!launch.before.empty()) script += launch.before + " && ";
  for (const std::string& word : DoorArgv(launch)) script += ShellQuote(word) + " ";
  // Saved at once, since `after` and echo overwrite $?.
  script += "; s=$?; ";
  if (!launch.after.empty()) script += launch.after + "; ";
  script += "echo \"door ended: $s\"; exit $s";
  const std::string shell = launch.before.empty() ? "sh" : "bash";
  return std::make_unique<TmuxSession>(shell + " -c " + ShellQuote(script), DoorEnvironment(launch),
                                       launch.node_dir);
}

// Never returns: it becomes the door or exits with 127. The launch's `before` and `after` are not
// used here.
void ExecDoor(const DoorLaunch& launch) {
  if (chdir(launch.node_dir.c_str()) != 0) _exit(127);
  // Comes before the loop, so an RA given in launch.env is still set.
  if (launch.system_dir.empty()) unsetenv("RA");
  for (const auto& [name, value] : DoorEnvironment(launch)) setenv(name.c_str(), value.c_str(), 1);
  const std::vector<std::string> words = DoorArgv(launch);
  std::vector<char*> argv;
  // These point into `words`, which must stay alive and unchanged until execvp.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

::testing::AssertionResult CallerSaw(PtyCaller& caller, const std::string& text,
                                     std::chrono::milliseconds timeout) {
  if (caller.wait_for(text, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "caller waited for: " << text << "\ngot:\n" << caller.received();
}

::testing::AssertionResult SysopSaw(TmuxSession& sysop, const std::string& text,
                                    std::chrono::milliseconds timeout) {
  if (sysop.wait_for(text, timeout)) return ::testing::AssertionSuccess();
  // The screen is read after the wait has run out, so it shows where the sysop's side stood then.
  return ::testing::AssertionFailure() << "sysop waited for: " << text << "\n" << sysop.screen_text();
}

}  // namespace yakka::test
