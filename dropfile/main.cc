// yakkadrop: the door entry for BBS software that writes DOOR32.SYS or
// DOOR.SYS. It turns the drop file into the EXITINFO.BBS and DORINFO1.DEF
// the door reads, in a work directory of the node, points the door at the
// handed-over line (or at the caller on standard input and output) and
// becomes the door. `--make-config` sets up a system directory for a BBS
// that writes no CONFIG.RA.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/command_line_options.h"
#include "common/environment.h"
#include "common/files/files.h"
#include "common/host/config_ra.h"
#include "common/host/line_names.h"
#include "dropfile/door_exec.h"
#include "dropfile/drop_files.h"
#include "dropfile/hand_off.h"
#include "dropfile/host_quirks.h"
#include "dropfile/make_config.h"
#include "dropfile/stdio_caller.h"
#include "dropfile/work_dir.h"

namespace {

constexpr const char* kUsage =
    "usage: yakkadrop [--stdio | --line LINE | --local] [--] DROPFILE [door arguments]\n"
    "       yakkadrop --make-config DIR [NAME=VALUE...]\n"
    "       yakkadrop --version | --help\n"
    "  DROPFILE is a DOOR32.SYS or DOOR.SYS; the door runs in a work directory of the node.\n"
    "  --stdio      the caller is on standard input and output, whatever the drop file says\n"
    "  --line LINE  the caller's line is LINE (as YAKKA_COM1 takes it, e.g. fd:N), not the drop file's\n"
    "  --local      local mode: the sysop testing at the console; the door's terminal is the sysop's\n"
    "  A drop file's local mode (comm type 0, COM0) takes the caller from line 2 or standard input.\n"
    "  --make-config writes DIR/CONFIG.RA, makes the directories it names, and a\n"
    "  starter YAKKA.CTL and YAKKA.MSG when missing; names: sysop hours pages yell\n"
    "  display messages editor notice (e.g. hours=08:00-22:00).\n";

int Fail(const std::string& message) {
  fprintf(stderr, "yakkadrop: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& complaint) { return yakka::UsageError("yakkadrop", complaint, kUsage); }

int MakeConfig(const yakka::Files& files, const std::vector<std::string>& args) {
  if (args.empty()) return Usage("--make-config needs the system directory");
  const yakka::MadeSystem made =
      yakka::MakeSystem(files, args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  for (const std::string& line : made.done) printf("yakkadrop: %s\n", line.c_str());
  for (const std::string& line : made.refused) Fail(line);
  return made.refused.empty() ? 0 : 1;
}

// The drop file's lines, or why they cannot be read.
std::vector<std::string> ReadDropFile(const yakka::Files& files, const std::string& drop_file) {
  const int fd = open(files.resolve(drop_file).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  const int error = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (fd >= 0) close(fd);
  if (error != 0) throw std::runtime_error("cannot read " + drop_file + ": " + strerror(error));
  return files.read_lines(drop_file);
}

struct Options {
  bool stdio = false;
  bool local = false;
  std::optional<std::string> line;  // --line
};

// What the drop file's own word for local mode (comm type 0, COM0) means:
// never the door's terminal as the sysop's, which only --local asks for.
// True when the caller is then on standard input.
bool LocalModeIsTheCallers(yakka::DropInfo& info, const yakka::Environment& env, const std::string& drop_file) {
  switch (yakka::CallerOfLocalMode(info, env)) {
    case yakka::LocalModeCaller::kNotAsked: return false;
    case yakka::LocalModeCaller::kSocketOfLine2: info.comm = yakka::CommType::kTelnet; return false;
    case yakka::LocalModeCaller::kStandardInput: return true;
    case yakka::LocalModeCaller::kNone: break;
  }
  const std::string what = info.format == yakka::DropFormat::kDoor32Sys ? "comm type 0" : "COM0";
  throw yakka::DropFileError(drop_file + " asks for local mode (" + what +
                             ") with no caller on line 2 or standard input; local mode needs --local");
}

int HandOver(const yakka::Environment& env, const yakka::Files& files, const std::string& drop_file,
             const std::vector<std::string>& door_args, const Options& options) {
  yakka::DropInfo info = yakka::ParseDropFile(drop_file, ReadDropFile(files, drop_file));
  if (const std::optional<yakka::HostQuirks> host = yakka::KnownHost(info)) yakka::ApplyHostQuirks(*host, info);
  if (options.local) {
    info.comm = yakka::CommType::kLocal;
    info.handle = -1;
  }
  const bool own_caller = options.local || options.line || options.stdio;
  const bool local_caller = !own_caller && LocalModeIsTheCallers(info, env, drop_file);
  const bool stdio = !options.line && !options.local && yakka::CallerOnStdio(info, env, options.stdio || local_caller);
  std::optional<yakka::StdioLine> stdio_line;
  if (options.local) {
    // Nothing to check: no line is handed to the door.
  } else if (options.line) {
    // The entry's own line: its descriptor is what tells the calls apart.
    info.handle = yakka::HandedOverDescriptor(*options.line).value_or(-1);
    if (info.comm == yakka::CommType::kLocal) info.comm = yakka::CommType::kSerial;
  } else if (stdio) {
    stdio_line = yakka::OpenStdioLine();
  } else {
    yakka::CheckHandle(info, drop_file);
  }
  yakka::HandOff plan = yakka::PlanHandOff(info, env, stdio_line);
  if (options.line) yakka::UseLine(plan, info, *options.line);
  if (options.local) yakka::UseLocalSession(plan);
  const std::string dir = yakka::WorkDirFor(env, drop_file, info.node);
  yakka::MakeWorkDirForCall(env, files, dir);
  yakka::WriteWorkFiles(files, dir, plan, yakka::CallKey(info, stdio), static_cast<int64_t>(time(nullptr)));
  const int handle = stdio_line ? stdio_line->fd : info.handle;
  // A socket door's host may close its pty the moment the door lets go of
  // it; that hang-up is not the caller's, who is on a socket of its own.
  // The door tells the two apart once it runs.
  if (!stdio && info.handle >= 0 && yakka::IsConnectedSocket(info.handle) && !isatty(STDIN_FILENO))
    signal(SIGHUP, SIG_IGN);
  return Fail(yakka::ExecDoor(yakka::DoorProgram(), door_args, dir, plan, handle, info.node));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args =
      yakka::SplitOptionValues({argv + 1, argv + argc}, {"--line", "--make-config"}, true);
  // Options come before the drop file; what follows it is the door's.
  Options options;
  bool make_config = false;
  size_t at = 0;
  for (; at < args.size() && args[at].starts_with("-"); ++at) {
    const std::string& option = args[at];
    if (option == "--") {
      ++at;
      break;
    }
    if (option == "--help" || option == "-h") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--version") {
      fputs(yakka::VersionLine("yakkadrop").c_str(), stdout);
      return 0;
    }
    // --stdio, --line and --local each say where the caller is.
    const bool line = options.line.has_value();
    if (option == "--stdio" && !line && !options.local) {
      options.stdio = true;
    } else if (option == "--local" && !line && !options.stdio) {
      options.local = true;
    } else if (option == "--line" && !options.stdio && !options.local && at + 1 < args.size()) {
      options.line = args[++at];
    } else if (option == "--make-config" && !options.stdio && !line && !options.local) {
      make_config = true;
      ++at;
      break;
    } else {
      const bool known = option == "--stdio" || option == "--line" || option == "--local" || option == "--make-config";
      return Usage(option == "--line" && !options.stdio && !options.local ? "--line needs the line"
                   : known                                                ? "clashing option " + option
                                                                          : yakka::UnknownOption(option));
    }
  }
  if (at >= args.size() && !make_config) return Usage("the drop file is missing");
  const yakka::Environment env = yakka::Environment::FromProcess();
  yakka::Files files{yakka::PathResolver(env)};
  // The drop files it writes for the door say who called.
  if (!make_config) files.set_new_files(yakka::Files::NewFiles::kPrivate);
  try {
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
    if (make_config) return MakeConfig(files, rest);
    return HandOver(env, files, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()), options);
  } catch (const std::exception& error) {
    // Drop-file complaints already name the file and line; the door is not
    // started.
    return Fail(error.what());
  }
}
