// Small helpers of the end-to-end tests: running a shell command for its
// output, whole files, and polling until a condition holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace yakka::test {

struct CommandResult {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;  // standard output (and whatever the command sends there)
};

// Runs `command` through /bin/sh and collects its standard output.
CommandResult RunCommand(const std::string& command);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Polls `done` until it holds; false on time-out.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds step = std::chrono::milliseconds(5));

// The process that holds the resident viewer's socket for identifier `id`
// (the viewer's YAKKATSR_ID) of this user; 0 when none does.
pid_t ResidentViewerPid(const std::string& id);

// Where the tests leave pictures for a person to look at (and
// scripts/screenshots.sh takes the guide's from): build/test-artifacts/NAME.
std::string Artefact(const std::string& name);

}  // namespace yakka::test
