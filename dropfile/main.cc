// yakkadrop: the door entry for BBS software that writes DOOR32.SYS or
// DOOR.SYS. It turns the drop file into the EXITINFO.BBS and DORINFO1.DEF
// the door reads, in a work directory of the node, points the door at the
// handed-over line and becomes the door. `--make-config` sets up a system
// directory for a BBS that writes no CONFIG.RA.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/files/files.h"
#include "door/host/config_ra.h"
#include "dropfile/door_exec.h"
#include "dropfile/drop_files.h"
#include "dropfile/hand_off.h"
#include "dropfile/make_config.h"
#include "dropfile/work_dir.h"

namespace {

constexpr const char* kUsage =
    "usage: yakkadrop DROPFILE [door arguments]\n"
    "       yakkadrop --make-config DIR [NAME=VALUE...]\n"
    "  DROPFILE is a DOOR32.SYS or DOOR.SYS; the door runs in a work directory of the node.\n"
    "  --make-config writes DIR/CONFIG.RA, makes the directories it names, and a\n"
    "  starter YAKKA.CTL and YAKKA.MSG when missing; names: sysop hours pages yell\n"
    "  display messages editor notice (e.g. hours=08:00-22:00).\n";

int Fail(const std::string& message) {
  fprintf(stderr, "yakkadrop: %s\n", message.c_str());
  return 1;
}

int MakeConfig(const yakka::Files& files, const std::vector<std::string>& args) {
  if (args.empty()) return Fail("--make-config needs the system directory");
  const yakka::MadeSystem made =
      yakka::MakeSystem(files, args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  for (const std::string& line : made.done) printf("yakkadrop: %s\n", line.c_str());
  for (const std::string& line : made.refused) Fail(line);
  return made.refused.empty() ? 0 : 1;
}

int HandOver(const yakka::Environment& env, const yakka::Files& files, const std::string& drop_file,
             const std::vector<std::string>& door_args) {
  if (!files.exists(drop_file)) return Fail("cannot read " + drop_file);
  const yakka::DropInfo info = yakka::ParseDropFile(drop_file, files.read_lines(drop_file));
  yakka::CheckHandle(info, drop_file);
  const yakka::HandOff plan = yakka::PlanHandOff(info, env);
  const std::string dir = yakka::WorkDirFor(env, drop_file, info.node);
  yakka::MakeWorkDir(dir);
  yakka::WriteWorkFiles(files, dir, plan, yakka::CallKey(info));
  return Fail(yakka::ExecDoor(yakka::DoorProgram(), door_args, dir, plan, info.handle));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const yakka::Environment env = yakka::Environment::FromProcess();
  const yakka::Files files{yakka::PathResolver(env)};
  try {
    if (args[0] == "--make-config") return MakeConfig(files, std::vector<std::string>(args.begin() + 1, args.end()));
    return HandOver(env, files, args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const std::exception& error) {
    // Drop-file complaints already name the file and line; the door is not
    // started.
    return Fail(error.what());
  }
}
