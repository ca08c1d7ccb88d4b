// The suite as a sysop installs it: the Debian package made from this build
// tree with cpack (as scripts/package.sh does), unpacked with dpkg -x into
// a scratch root, and its programs run from there in tmux on a copy of the
// installed demo system, with the recipes of docs/guide.md. Also
// cmake --install into a scratch prefix, and the manual pages through man.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/support/loopback.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace yakka::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Standard error too, so a failure shows what the command said.
CommandResult Sh(const std::string& command) { return RunCommand("{ " + command + "; } 2>&1"); }

// The pane with its history: a dead pane scrolls the program's last words
// up by a line.
std::string Transcript(const TmuxSession& session) { return session.tmux("capture-pane -p -S - -t 0"); }

// Waits until `text` shows in the pane's transcript.
bool WaitForInTranscript(const TmuxSession& session, const std::string& text) {
  return WaitUntil([&] { return Transcript(session).find(text) != std::string::npos; });
}

// Every regular file under `dir`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& dir) {
  std::set<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), dir).string());
  }
  return files;
}

// The project's version from the top CMakeLists.txt: "3.10".
std::string ProjectVersion() {
  std::smatch m;
  const std::string top = ReadFile(fs::path(YAKKA_SOURCE_DIR) / "CMakeLists.txt");
  return std::regex_search(top, m, std::regex(R"(project\(yakka VERSION ([0-9.]+))")) ? m[1].str() : "";
}

// The package and both installations, made once for all tests.
struct Installation {
  TempDir dir;
  std::string deb;
  fs::path root;    // dpkg -x of the package
  fs::path prefix;  // cmake --install --prefix
  std::string error;
};

const Installation& Installed() {
  static const std::unique_ptr<Installation> installed = [] {
    auto in = std::make_unique<Installation>();
    const fs::path build = fs::path(YAKKA_BIN_DIR).parent_path();
    const fs::path packages = fs::path(in->dir.path()) / "packages";
    CommandResult made = Sh("cpack -G DEB --config " + ShellQuote((build / "CPackConfig.cmake").string()) + " -B " +
                     ShellQuote(packages.string()));
    if (made.status != 0) {
      in->error = "cpack: " + made.out;
      return in;
    }
    for (const auto& entry : fs::directory_iterator(packages)) {
      if (entry.path().extension() == ".deb") in->deb = entry.path().string();
    }
    if (in->deb.empty()) {
      in->error = "cpack made no .deb: " + made.out;
      return in;
    }
    in->root = fs::path(in->dir.path()) / "root";
    CommandResult unpacked = Sh("dpkg-deb -x " + ShellQuote(in->deb) + " " + ShellQuote(in->root.string()));
    if (unpacked.status != 0) in->error = "dpkg-deb -x: " + unpacked.out;
    in->prefix = fs::path(in->dir.path()) / "prefix";
    CommandResult install =
        Sh("cmake --install " + ShellQuote(build.string()) + " --prefix " + ShellQuote(in->prefix.string()));
    if (install.status != 0) in->error += "cmake --install: " + install.out;
    return in;
  }();
  return *installed;
}

// The programs of the package, as its tree holds them.
constexpr const char* kPrograms[] = {"bin/yakka",    "bin/yakkacfg", "bin/yakkatsr", "bin/yakkadrop",
                                     "bin/yakkacon", "bin/yakkaweb", "bin/yakkamsg", "libexec/yakka/caller-terminal"};

class PackageE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(in_.error, ""); }

  fs::path usr() const { return in_.root / "usr"; }
  // The installed programs first in the search path, as after apt-get install.
  std::string path_with_bin() const { return (usr() / "bin").string() + ":" + getenv("PATH"); }

  // A fresh copy of the installed demo system, as the guide makes one.
  fs::path CopyDemo(const std::string& name) {
    const fs::path run = fs::path(scratch_.path()) / name;
    fs::copy(usr() / "share/yakka/demo", run, fs::copy_options::recursive);
    return run;
  }

  const Installation& in_ = Installed();
  TempDir scratch_;
};

TEST_F(PackageE2eTest, DeclaresNameVersionMaintainerAndLibraries) {
  const std::string version = ProjectVersion();
  ASSERT_EQ(version, "3.10");
  const std::string arch = Sh("dpkg --print-architecture").out;
  EXPECT_EQ(fs::path(in_.deb).filename().string(),
            "yakka_" + version + "_" + arch.substr(0, arch.find('\n')) + ".deb");

  CommandResult info = Sh("dpkg-deb -I " + ShellQuote(in_.deb));
  ASSERT_EQ(info.status, 0) << info.out;
  auto field = [&](const std::string& name) {
    std::smatch m;
    return std::regex_search(info.out, m, std::regex("\n " + name + ": ([^\n]*)")) ? m[1].str() : "";
  };
  EXPECT_EQ(field("Package"), "yakka");
  EXPECT_EQ(field("Version"), version);
  EXPECT_TRUE(std::regex_match(field("Maintainer"), std::regex(".+ <[^ @<>]+@[^ <>]+>"))) << info.out;
  EXPECT_EQ(field("Maintainer").find("example."), std::string::npos) << "a placeholder address";
  EXPECT_NE(field("Description"), "");
  // The long description follows on indented lines.
  EXPECT_NE(info.out.find("\n  YAKKA V" + version + " is the chat door"), std::string::npos) << info.out;

  std::set<std::string> depends;
  std::stringstream list(field("Depends"));
  for (std::string item; std::getline(list, item, ',');) {
    item.erase(0, item.find_first_not_of(' '));
    depends.insert(item.substr(0, item.find_first_of(" (")));
  }
  for (const char* library : {"libncursesw6", "libtinfo6", "libtelnet2", "libasound2", "libwebsockets17", "libc6"}) {
    EXPECT_TRUE(depends.count(library)) << library << " missing from: " << field("Depends");
  }
}

TEST_F(PackageE2eTest, HoldsTheProgramsPagesGuideAndDemoSystem) {
  // Everything lives under /usr but the web console's log rotation, a
  // conffile of the system's logrotate: nothing leaks into /usr/local.
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(in_.root)) top.insert(entry.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{"etc", "usr"}));
  EXPECT_EQ(FilesUnder(in_.root / "etc"), std::set<std::string>{"logrotate.d/yakkaweb"});

  for (const char* program : kPrograms) {
    struct stat st {};
    ASSERT_EQ(stat((usr() / program).c_str(), &st), 0) << program;
    EXPECT_TRUE(st.st_mode & S_IXOTH) << program;
  }
  for (const char* file : {"share/man/man1/yakka.1.gz", "share/man/man1/yakkacfg.1.gz",
                           "share/man/man1/yakkatsr.1.gz", "share/man/man1/yakkadrop.1.gz",
                           "share/man/man1/yakkacon.1.gz", "share/man/man1/yakkaweb.1.gz",
                           "share/man/man1/yakkamsg.1.gz",
                           "share/doc/yakka/guide.md", "share/doc/yakka/copyright",
                           "share/doc/yakka/changelog.gz", "share/lintian/overrides/yakka",
                           "lib/systemd/system/yakkaweb.service", "lib/tmpfiles.d/yakka.conf",
                           "share/yakka/web/index.html",
                           "share/yakka/web/yakkaweb.js", "share/yakka/web/xterm.js"}) {
    EXPECT_TRUE(fs::is_regular_file(usr() / file)) << file;
  }

  // The demo system arrives whole, the empty message-base files included.
  const fs::path source_demo = fs::path(YAKKA_SOURCE_DIR) / "demo";
  const fs::path demo = usr() / "share/yakka/demo";
  const std::set<std::string> demo_files = FilesUnder(source_demo);
  ASSERT_FALSE(demo_files.empty());
  EXPECT_EQ(FilesUnder(demo), demo_files);
  for (const std::string& file : demo_files) {
    EXPECT_EQ(ReadFile(demo / file), ReadFile(source_demo / file)) << file;
  }

  // The door entries of the examples, still executable.
  const fs::path source_examples = fs::path(YAKKA_SOURCE_DIR) / "docs/examples";
  const std::set<std::string> example_files = FilesUnder(source_examples);
  EXPECT_EQ(FilesUnder(usr() / "share/doc/yakka/examples"), example_files);
  struct stat entry {};
  ASSERT_EQ(stat((usr() / "share/doc/yakka/examples/stdio-host/yakka-door.sh").c_str(), &entry), 0);
  EXPECT_TRUE(entry.st_mode & S_IXOTH);

  // Every picture the guide shows comes with it.
  const std::string guide = ReadFile(usr() / "share/doc/yakka/guide.md");
  const std::regex picture(R"(!\[[^\]]+\]\((images/[^)]+)\))");
  int pictures = 0;
  for (std::sregex_iterator it(guide.begin(), guide.end(), picture), end; it != end; ++it, ++pictures) {
    EXPECT_TRUE(fs::is_regular_file(usr() / "share/doc/yakka" / (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_GT(pictures, 0);

  // cmake --install lays out the same tree as the package.
  EXPECT_EQ(FilesUnder(in_.prefix), FilesUnder(usr()));
}


// lintian finds nothing but the placeholder maintainer, which whoever
// publishes the package replaces; every program is built with Debian's
// hardening; the changelog's newest entry is this version's.
TEST_F(PackageE2eTest, PassesLintianAndCarriesTheHardening) {
  // The sanitizer build links its runtime by a search path and replaces the
  // hardening: only a hardened build makes the package lintian judges.
  if (!YAKKA_HARDENED) GTEST_SKIP() << "this build is not hardened (YAKKA_HARDEN is off)";
  ASSERT_EQ(Sh("command -v lintian").status, 0) << "no lintian (scripts/setup.sh installs it)";
  // lintian leaves its scratch files where TMPDIR says.
  const CommandResult lintian =
      Sh("TMPDIR=" + ShellQuote(scratch_.path()) + " lintian --info --fail-on none " + ShellQuote(in_.deb));
  ASSERT_EQ(lintian.status, 0) << lintian.out;
  const std::string maintainer = Sh("dpkg-deb -f " + ShellQuote(in_.deb) + " Maintainer").out;
  const bool placeholder = maintainer.find("@localhost>") != std::string::npos;
  std::set<std::string> tags;
  std::istringstream lines(lintian.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, std::regex("^[EWIX]: yakka: ([a-z0-9-]+)"))) tags.insert(m[1].str());
  }
  const std::set<std::string> expected =
      placeholder ? std::set<std::string>{"bogus-mail-host", "bogus-mail-host-in-debian-changelog"}
                  : std::set<std::string>{};
  EXPECT_EQ(tags, expected) << lintian.out;

  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string file = ShellQuote((usr() / program).string());
    const std::string dynamic = Sh("readelf -dW " + file).out;
    EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\)\s+Flags:.* NOW)")))
        << dynamic;
    EXPECT_NE(Sh("readelf -lW " + file).out.find("GNU_RELRO"), std::string::npos);
    EXPECT_NE(Sh("readelf -hW " + file).out.find("DYN (Position-Independent Executable file)"), std::string::npos);
    const std::string symbols = Sh("readelf --dyn-syms -W " + file).out;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
    EXPECT_TRUE(std::regex_search(symbols, std::regex(R"(__[a-z0-9_]+_chk@)"))) << "no fortified functions";
  }

  const CommandResult changelog = Sh("zcat " + ShellQuote((usr() / "share/doc/yakka/changelog.gz").string()));
  ASSERT_EQ(changelog.status, 0) << changelog.out;
  EXPECT_EQ(changelog.out.rfind("yakka (" + ProjectVersion() + ") ", 0), 0u) << changelog.out;
}

// What scripts/demo.sh configures: the door and its companions without
// the web console and the tests, so neither npm nor GoogleTest is looked
// for (a search leaves its variable in the cache), and nothing of the web
// console is built or installed.
TEST_F(PackageE2eTest, ConfiguresTheDoorAloneWithoutNpmOrGoogleTest) {
  const fs::path build = fs::path(scratch_.path()) / "door-build";
  const CommandResult configured =
      Sh("cmake -S " + ShellQuote(YAKKA_SOURCE_DIR) + " -B " + ShellQuote(build.string()) +
         " -DYAKKA_WEB=OFF -DYAKKA_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
  ASSERT_EQ(configured.status, 0) << configured.out;
  const std::string cache = ReadFile(build / "CMakeCache.txt");
  EXPECT_EQ(cache.find("YAKKA_NPM"), std::string::npos);
  EXPECT_EQ(cache.find("GTest_DIR"), std::string::npos);
  EXPECT_EQ(cache.find("WEBSOCKETS_FOUND"), std::string::npos);
  const std::string targets = Sh("cmake --build " + ShellQuote(build.string()) + " --target help").out;
  for (const char* program : {"yakka", "yakkacfg", "yakkatsr", "yakkadrop", "yakkacon", "yakkamsg", "caller-terminal"}) {
    EXPECT_TRUE(std::regex_search(targets, std::regex(std::string("\n\\.\\.\\. ") + program + "\n"))) << program;
  }
  EXPECT_EQ(targets.find("yakkaweb"), std::string::npos) << targets;
  EXPECT_EQ(targets.find("_test"), std::string::npos) << targets;

  // Asked for the tests without the web console they drive, it says what to give.
  const CommandResult refused = Sh("cmake -S " + ShellQuote(YAKKA_SOURCE_DIR) + " -B " +
                                   ShellQuote((build.string() + "-2")) + " -DYAKKA_WEB=OFF");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("The tests drive the web console too: give -DYAKKA_WEB=ON, or"), std::string::npos)
      << refused.out;
}

// A Debian system of nothing but its user and package databases, for
// dpkg --root: the package's scripts make the group, the user and the
// directories there and never touch this machine's.
fs::path EmptySystem(const fs::path& root) {
  for (const char* dir : {"etc", "run", "var/lib/dpkg/info", "var/lib/dpkg/updates"}) fs::create_directories(root / dir);
  WriteFile(root / "var/lib/dpkg/status", "");
  WriteFile(root / "var/lib/dpkg/available", "");
  WriteFile(root / "etc/passwd", "root:x:0:0:root:/root:/bin/sh\nbbs:x:1500:1500::/srv/bbs:/bin/sh\n");
  WriteFile(root / "etc/group", "root:x:0:\nbbs:x:1500:\n");
  WriteFile(root / "etc/shadow", "root:*:19000:0:99999:7:::\nbbs:*:19000:0:99999:7:::\n");
  WriteFile(root / "etc/gshadow", "root:*::\nbbs:!::\n");
  return root;
}

// The fields of the line of `name` in one of the root's user files.
std::vector<std::string> Entry(const fs::path& root, const std::string& file, const std::string& name) {
  std::istringstream lines(ReadFile(root / "etc" / file));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + ":", 0) != 0) continue;
    std::vector<std::string> fields;
    std::stringstream parts(line + ":");
    for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
    return fields;
  }
  return {};
}

// The value of `key` in the unit's text, "" when it has none.
std::string UnitKey(const std::string& unit, const std::string& key) {
  std::smatch m;
  return std::regex_search(unit, m, std::regex("\n" + key + "=([^\n]*)")) ? m[1].str() : "";
}

// Installed, upgraded, removed and purged as dpkg does on a real system,
// into a root of its own: the unit systemd accepts, the run directory from
// the tmpfiles entry, the group yakka and the web console's user, and
// what a removal and a purge leave.
TEST_F(PackageE2eTest, InstallsAsAServiceAndRemovesCleanly) {
  const fs::path root = EmptySystem(fs::path(scratch_.path()) / "system");
  const std::string dpkg = "dpkg --root=" + ShellQuote(root.string()) + " --force-script-chrootless --force-depends ";
  // The sysop enables the service between the installation and an upgrade
  // over it, as systemctl enable links it.
  const fs::path wants = root / "etc/systemd/system/multi-user.target.wants";
  for (int run = 1; run <= 2; ++run) {
    const CommandResult installed = Sh(dpkg + "-i " + ShellQuote(in_.deb));
    ASSERT_EQ(installed.status, 0) << installed.out;
    if (run == 1) {
      ASSERT_FALSE(fs::exists(wants / "yakkaweb.service")) << "enabled by the installation";
      fs::create_directories(wants);
      fs::create_symlink("/usr/lib/systemd/system/yakkaweb.service", wants / "yakkaweb.service");
    }
  }
  EXPECT_TRUE(fs::is_symlink(wants / "yakkaweb.service")) << "the upgrade dropped the enable link";

  const std::vector<std::string> group = Entry(root, "group", "yakka");
  const std::vector<std::string> user = Entry(root, "passwd", "yakkaweb");
  ASSERT_GE(group.size(), 3u);
  ASSERT_GE(user.size(), 7u);
  EXPECT_EQ(user[3], group[2]) << "yakkaweb is not in the group yakka";
  EXPECT_EQ(user[6], "/usr/sbin/nologin");
  const auto gid = static_cast<gid_t>(std::stoul(group[2]));
  const auto uid = static_cast<uid_t>(std::stoul(user[2]));
  EXPECT_LT(uid, 1000u);  // a system user
  struct stat st {};
  ASSERT_EQ(lstat((root / "run/yakka").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, gid);
  ASSERT_EQ(lstat((root / "etc/yakka").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, uid);

  // The unit runs the package's program as that user, with its accounts
  // in the directory made for them and its log in the one systemd makes.
  const std::string unit = ReadFile(root / "usr/lib/systemd/system/yakkaweb.service");
  EXPECT_EQ(UnitKey(unit, "User"), "yakkaweb");
  EXPECT_EQ(UnitKey(unit, "Group"), "yakka");
  const std::string exec = UnitKey(unit, "ExecStart");
  EXPECT_EQ(exec.rfind("/usr/bin/yakkaweb ", 0), 0u) << exec;
  EXPECT_NE(exec.find(" --accounts /etc/yakka/"), std::string::npos) << exec;
  EXPECT_NE(exec.find(" --log /var/log/" + UnitKey(unit, "LogsDirectory") + "/"), std::string::npos) << exec;
  if (Sh("command -v systemd-analyze").status == 0) {
    // systemd's own check, against this machine's units, with the program
    // where the unit names it.
    const fs::path check = fs::path(scratch_.path()) / "verify";
    fs::create_directories(check / "usr/lib/systemd");
    fs::create_directories(check / "usr/bin");
    ASSERT_EQ(Sh("cp -a /usr/lib/systemd/system " + ShellQuote((check / "usr/lib/systemd").string())).status, 0);
    fs::copy(root / "usr/lib/systemd/system/yakkaweb.service", check / "usr/lib/systemd/system");
    fs::copy(root / "usr/bin/yakkaweb", check / "usr/bin");
    const CommandResult verified =
        Sh("systemd-analyze verify --man=no --root=" + ShellQuote(check.string()) + " yakkaweb.service");
    EXPECT_EQ(verified.status, 0) << verified.out;
    EXPECT_EQ(verified.out, "") << "warnings about the unit";
  }

  // A removal takes the package's files and keeps the accounts, the user
  // and the group.
  WriteFile(root / "etc/yakka/yakkaweb.accounts", "jay:$y$hash\n");
  const CommandResult removed = Sh(dpkg + "--remove yakka");
  ASSERT_EQ(removed.status, 0) << removed.out;
  EXPECT_EQ(FilesUnder(root / "usr"), std::set<std::string>{});
  EXPECT_TRUE(fs::exists(root / "etc/yakka/yakkaweb.accounts"));
  EXPECT_FALSE(Entry(root, "passwd", "yakkaweb").empty());

  // A purge takes the rest; the group stays while the BBS's user is in it.
  ASSERT_EQ(Sh("sed -i 's/^yakka:x:" + group[2] + ":$/&bbs/' " + ShellQuote((root / "etc/group").string())).status, 0);
  ASSERT_EQ(Entry(root, "group", "yakka").at(3), "bbs");
  const CommandResult kept = Sh(dpkg + "--purge yakka");
  ASSERT_EQ(kept.status, 0) << kept.out;
  EXPECT_NE(kept.out.find("the group yakka is kept"), std::string::npos) << kept.out;
  EXPECT_FALSE(fs::exists(root / "etc/yakka"));
  EXPECT_TRUE(Entry(root, "passwd", "yakkaweb").empty());
  EXPECT_FALSE(Entry(root, "group", "yakka").empty());
  // No link of the service is left to point at nothing.
  std::vector<std::string> links;
  for (const auto& entry : fs::recursive_directory_iterator(root / "etc/systemd")) {
    if (entry.path().filename() == "yakkaweb.service") links.push_back(entry.path().string());
  }
  EXPECT_EQ(links, std::vector<std::string>{});

  // Without members it goes, and the run directory with it.
  ASSERT_EQ(Sh("sed -i 's/^\\(yakka:x:[0-9]*:\\)bbs$/\\1/' " + ShellQuote((root / "etc/group").string())).status, 0);
  ASSERT_EQ(Sh(dpkg + "-i " + ShellQuote(in_.deb)).status, 0);
  const CommandResult purged = Sh(dpkg + "--purge yakka");
  ASSERT_EQ(purged.status, 0) << purged.out;
  EXPECT_TRUE(Entry(root, "group", "yakka").empty()) << ReadFile(root / "etc/group");
  EXPECT_TRUE(Entry(root, "passwd", "yakkaweb").empty());
  EXPECT_FALSE(fs::exists(root / "run/yakka"));
  const CommandResult status = Sh(dpkg + "--status yakka");
  EXPECT_NE(status.out.find("'yakka' is not installed"), std::string::npos) << status.out;
}

// The package's scripts as they run on this machine itself, with the name
// service and the real /etc and /run: in a mount namespace of their own,
// where /etc is an overlay (its user files the test's) and /run an empty
// tmpfs, so that nothing of the machine changes.
TEST_F(PackageE2eTest, ScriptsOnTheRunningSystemMakeAndTakeTheGroupUserAndDirectories) {
  // groupadd cannot lock the user files of a user namespace.
  if (geteuid() != 0) GTEST_SKIP() << "making accounts needs root";
  if (Sh("unshare -m true").status != 0) GTEST_SKIP() << "no mount namespaces here";
  const fs::path dir = scratch_.path();
  ASSERT_EQ(Sh("dpkg-deb -e " + ShellQuote(in_.deb) + " " + ShellQuote((dir / "control").string())).status, 0);
  const fs::path upper = dir / "upper";
  fs::create_directories(upper);
  fs::create_directories(dir / "work");
  const fs::path users = EmptySystem(dir / "users") / "etc";
  for (const char* file : {"passwd", "group", "shadow", "gshadow"}) fs::copy(users / file, upper / file);
  fs::copy(fs::path(YAKKA_SOURCE_DIR) / "packaging/yakka.tmpfiles", dir / "yakka.conf");

  // What the scripts ask of systemd, which this machine may not run: the
  // two commands record their calls, /run says systemd is up.
  const fs::path fake = dir / "bin";
  fs::create_directories(fake);
  for (const char* command : {"systemctl", "deb-systemd-invoke"}) {
    WriteFile(fake / command, "#!/bin/sh\necho \"" + std::string(command) + " $*\" >> " + (dir / "calls").string() + "\n");
    fs::permissions(fake / command, fs::perms::owner_all);
  }
  const std::string control = (dir / "control").string();
  const std::string script =
      "mount -t overlay overlay -o lowerdir=/etc,upperdir=" + upper.string() + ",workdir=" + (dir / "work").string() +
      " /etc && mount -t tmpfs none /run && mkdir /run/tmpfiles.d && cp " + (dir / "yakka.conf").string() +
      " /run/tmpfiles.d/ && mkdir -p /run/systemd/system && mount -t tmpfs none /var/lib/systemd || exit 9\n"
      "unset DPKG_ROOT\n"
      "export PATH=" + fake.string() + ":$PATH\n"
      "calls() { echo \"$1: $(cat " + (dir / "calls").string() + " 2>/dev/null | tr '\\n' ';')\"; rm -f " +
      (dir / "calls").string() + "; }\n"
      "sh " + control + "/postinst configure || echo 'postinst failed'\n"
      "calls installed\n"
      "sh " + control + "/postinst configure 3.9 || echo 'postinst failed'\n"
      "calls upgraded\n"
      "echo \"group: $(getent group yakka)\"\n"
      "echo \"user: $(getent passwd yakkaweb)\"\n"
      "echo \"run: $(stat -c '%a %U %G' /run/yakka)\"\n"
      "echo \"accounts: $(stat -c '%a %U %G' /etc/yakka)\"\n"
      "sh " + control + "/prerm remove || echo 'prerm failed'\n"
      "calls stopped\n"
      "sh " + control + "/postrm remove && sh " + control + "/postrm purge || echo 'postrm failed'\n"
      "echo \"after: $(getent group yakka)$(getent passwd yakkaweb)$(ls -d /etc/yakka /run/yakka 2>/dev/null)\"\n";
  WriteFile(dir / "steps.sh", script);
  const CommandResult run = Sh("unshare -m sh " + ShellQuote((dir / "steps.sh").string()));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("group: yakka:x:([0-9]+):\n"))) << run.out;
  const std::string gid = m[1].str();
  EXPECT_TRUE(std::regex_search(run.out, std::regex("user: yakkaweb:x:[0-9]+:" + gid + ":[^:]*:/nonexistent:/usr/sbin/nologin\n")))
      << run.out;
  EXPECT_NE(run.out.find("run: 2770 root yakka\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("accounts: 700 yakkaweb yakka\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("after: \n"), std::string::npos) << run.out;
  // Installed, the service is not started; an upgrade restarts it if it
  // runs; a removal stops it first.
  EXPECT_NE(run.out.find("installed: systemctl --system daemon-reload;\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("upgraded: systemctl --system daemon-reload;deb-systemd-invoke try-restart yakkaweb.service;\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("stopped: deb-systemd-invoke stop yakkaweb.service;\n"), std::string::npos) << run.out;
  // The machine's own files were never touched.
  EXPECT_NE(Sh("getent passwd yakkaweb").status, 0);
}

// Strips colour changes, which curses puts where the attribute changes.
std::string WithoutColours(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("\x1b\\[[0-9;]*m"), "");
}

TEST_F(PackageE2eTest, InstalledDoorRunsTheDemoSystemFromStartUpToFinish) {
  const fs::path run = CopyDemo("demo");
  const std::string exit_info = ReadFile(run / "EXITINFO.BBS");
  // The door starts once the pane's output is recorded: its start-up line
  // is on the screen only for a moment.
  const std::string script =
      "while [ ! -e go ]; do sleep 0.05; done; RA=$PWD yakka /F; s=$?; stty -a > stty.txt; "
      "echo \"door ended: $s\"; exit $s";
  TmuxSession door("sh -c " + ShellQuote(script), {{"PATH", path_with_bin()}, {"YAKKA_SPEAKER", "off"}},
                   run.string());
  const fs::path raw = run / "pane.raw";
  door.tmux("pipe-pane -t 0 " + ShellQuote("cat > " + ShellQuote(raw.string())));
  WriteFile(run / "go", "");

  ASSERT_TRUE(door.wait_for("breaking in")) << door.screen_text();
  door.send_keys("Escape");
  ASSERT_EQ(door.wait_exit(), 0) << door.screen_text();
  EXPECT_TRUE(WaitForInTranscript(door, "door ended: 0")) << Transcript(door);
  EXPECT_TRUE(WaitUntil([&] {
    return WithoutColours(ReadFile(raw)).find("Unpacking and Executing YAKKA V" + ProjectVersion()) !=
           std::string::npos;
  })) << ReadFile(raw);

  // A clean end: logged, the caller's record written back (one page more),
  // the terminal in its normal modes again.
  const std::string log = ReadFile(run / "YAKKA.LOG");
  EXPECT_NE(log.find("YAKKA Finished\r\n"), std::string::npos) << log;
  const std::string written = ReadFile(run / "EXITINFO.BBS");
  ASSERT_EQ(written.size(), exit_info.size());
  EXPECT_EQ(static_cast<unsigned char>(written[449]), static_cast<unsigned char>(exit_info[449]) + 1);
  const std::string stty = ReadFile(run / "stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST_F(PackageE2eTest, InstalledUtilityOpensTheDemoControlFileAndLeavesItUnsaved) {
  const fs::path run = CopyDemo("cfg");
  const std::string control = ReadFile(run / "YAKKA.CTL");
  TmuxSession cfg("sh -c " + ShellQuote("RA=$PWD yakkacfg"),
                  {{"PATH", path_with_bin()}, {"YAKKA_SPEAKER", "off"}}, run.string());
  ASSERT_TRUE(cfg.wait_for("YAKKA Configuration Utility V" + ProjectVersion())) << cfg.screen_text();
  cfg.send_keys("Escape");
  ASSERT_TRUE(cfg.wait_for("Save changes?")) << cfg.screen_text();
  cfg.send_keys("Right");  // No
  cfg.send_keys("Enter");
  EXPECT_EQ(cfg.wait_exit(), 0) << cfg.screen_text();
  EXPECT_EQ(ReadFile(run / "YAKKA.CTL"), control);
}

// A TCP port nobody listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sa;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) == 0) {
    port = ntohs(sa.sin_port);
  }
  close(fd);
  return port;
}

// Reads from `fd` until `text` has come, or the time is up; all that came.
std::string ReadUntil(int fd, const std::string& text, std::string got = {}) {
  auto end = std::chrono::steady_clock::now() + 10s;
  while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    char buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The guide's first step for a caller on a line: DORINFO1.DEF with a speed
// (the BBS writes it; the demo's 0 BAUD is local mode, which opens no line).
void GiveTheDemoASpeed(const fs::path& run) {
  ASSERT_EQ(Sh("cd " + ShellQuote(run.string()) + " && sed -i '5s/^0 BAUD/38400 BAUD/' DORINFO1.DEF").status,
            0);
  ASSERT_NE(ReadFile(run / "DORINFO1.DEF").find("\r\n38400 BAUD"), std::string::npos);
}

// The guide's pty recipe: the installed caller-terminal in one terminal,
// the door on its pty in another.
TEST_F(PackageE2eTest, PtyCallerOnTheGuidesCallerTerminal) {
  const fs::path run = CopyDemo("pty");
  GiveTheDemoASpeed(run);
  const std::string path_file = scratch_.file("line.path");
  TmuxSession caller(
      ShellQuote((usr() / "libexec/yakka/caller-terminal").string()) + " " + ShellQuote(path_file), {},
      scratch_.path());
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(path_file).empty(); })) << caller.screen_text();
  TmuxSession door("sh -c " + ShellQuote("RA=$PWD YAKKA_COM1=$(cat " + ShellQuote(path_file) + ") yakka"),
                   {{"PATH", path_with_bin()}, {"YAKKA_SPEAKER", "off"}}, run.string());

  ASSERT_TRUE(caller.wait_for("Reason for chat:")) << caller.screen_text() << door.screen_text();
  caller.send_literal("Via the pty");
  caller.send_keys("Enter");
  EXPECT_TRUE(door.wait_for("Via the pty")) << door.screen_text();
  caller.send_keys("C-]");
  EXPECT_TRUE(WaitForInTranscript(door, "Carrier lost")) << Transcript(door);
  EXPECT_EQ(door.wait_exit(), 0);
}

// The guide's telnet recipe, its commands as written there: a node script
// with YAKKA_COM1=telnet:fd:3, started per connection by
// systemd-socket-activate; the caller on TCP.
TEST_F(PackageE2eTest, TelnetCallerOnDescriptorThreeOfTheGuidesNodeScript) {
  if (Sh("command -v systemd-socket-activate").status != 0) GTEST_SKIP() << "no systemd-socket-activate";
  const fs::path run = CopyDemo("node1");
  GiveTheDemoASpeed(run);
  CommandResult made = Sh(
      "cd " + ShellQuote(run.string()) +
      " && printf '#!/bin/sh\\ncd %s\\nexport RA=%s\\nexport YAKKA_COM1=telnet:fd:3\\nexec yakka \"$@\"\\n' "
      "\"$PWD\" \"$PWD\" > yakka-node1 && chmod 700 yakka-node1");
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(ReadFile(run / "yakka-node1"), "#!/bin/sh\ncd " + run.string() + "\nexport RA=" + run.string() +
                                               "\nexport YAKKA_COM1=telnet:fd:3\nexec yakka \"$@\"\n");

  const int port = FreePort();
  ASSERT_GT(port, 0);
  // YAKKA_RUN passed on as well: the test's doors stay out of /run/yakka.
  TmuxSession bbs(
      "systemd-socket-activate -l 127.0.0.1:" + std::to_string(port) + " -a -E TERM -E PATH -E YAKKA_RUN ./yakka-node1",
      {{"PATH", path_with_bin()}, {"YAKKA_SPEAKER", "off"}}, run.string());
  int caller = -1;
  ASSERT_TRUE(WaitUntil([&] { return (caller = ConnectTo(port)) >= 0; })) << bbs.screen_text();

  std::string got = ReadUntil(caller, "Reason for chat:");
  EXPECT_NE(got.find('\xff'), std::string::npos) << "no telnet negotiation";
  EXPECT_NE(got.find("YAKKA V" + ProjectVersion()), std::string::npos) << got;
  ASSERT_NE(got.find("Reason for chat:"), std::string::npos) << got;
  const std::string reason = "Testing the package";
  ASSERT_EQ(write(caller, (reason + "\r").data(), reason.size() + 1),
            static_cast<ssize_t>(reason.size() + 1));
  EXPECT_TRUE(bbs.wait_for(reason)) << bbs.screen_text();

  // The caller hangs up during the yell: the door ends at once, the record
  // stays as the BBS wrote it.
  const std::string exit_info = ReadFile(run / "EXITINFO.BBS");
  close(caller);
  EXPECT_TRUE(WaitForInTranscript(bbs, "Carrier lost")) << Transcript(bbs);
  EXPECT_NE(ReadFile(run / "YAKKA.LOG").find("Reason for chat: " + reason), std::string::npos);
  EXPECT_NE(ReadFile(run / "YAKKA.RSN").find(reason), std::string::npos);
  EXPECT_EQ(ReadFile(run / "EXITINFO.BBS"), exit_info);
}

// A text of the reason record: the length byte, then 80 characters.
std::string RsnText(const std::string& text) {
  std::string field(81, '\0');
  field[0] = static_cast<char>(text.size());
  field.replace(1, text.size(), text);
  return field;
}

// The cells of `row` (1-based) of a vcsa-layout screen of 80 columns.
std::string Row(const std::string& screen, int row) {
  return screen.substr(4 + static_cast<size_t>(row - 1) * 160, 160);
}

// The guide's tmux binding, taken from the guide itself: Alt+Space in a
// tmux client runs the installed yakkatsr --pop, which draws the reason on
// the screen file and puts the screen back.
TEST_F(PackageE2eTest, GuidesTmuxBindingPopsUpTheReason) {
  std::string binding;
  std::istringstream guide(ReadFile(fs::path(YAKKA_SOURCE_DIR) / "docs/guide.md"));
  for (std::string line; std::getline(guide, line);) {
    if (line.find("bind-key") != std::string::npos && line.find("yakkatsr --pop") != std::string::npos) {
      binding = line.substr(line.find_first_not_of(' '));
      break;
    }
  }
  ASSERT_NE(binding, "") << "docs/guide.md shows no tmux binding for yakkatsr --pop";

  const fs::path dir = scratch_.path();
  const std::string screen_file = (dir / "vcsa").string();
  std::string blank = {25, 80, 0, 0};
  for (int i = 0; i < 25 * 80; ++i) blank += " \x07";
  WriteFile(screen_file, blank);
  WriteFile(dir / "YAKKA.RSN", RsnText(" On the package") + RsnText(" Reason for chat: a key binding"));
  WriteFile(dir / "tmux.conf", binding + "\nset -sg escape-time 10\n");

  const std::string id = "yakka-package-test-" + std::to_string(getpid());
  const std::string inner = "yakka-package-inner-" + std::to_string(getpid());
  const std::string env = "env PATH=" + ShellQuote(path_with_bin()) + " RA=" + ShellQuote(dir.string()) +
                          " YAKKATSR_ID=" + id + " YAKKATSR_SCREEN=" + ShellQuote(screen_file) +
                          " YAKKATSR_KEYBOARD= ";
  struct Cleanup {
    std::string env, inner;
    ~Cleanup() {
      Sh(env + "yakkatsr /U");
      // tmux leaves its socket file behind after kill-server.
      Sh("tmux -L " + inner + " kill-server; rm -f \"${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/" + inner + "\"");
    }
  } cleanup{env, inner};

  CommandResult installed = Sh("cd " + ShellQuote(dir.string()) + " && " + env + "yakkatsr 1");
  ASSERT_NE(installed.out.find("YAKKATSR Installed..."), std::string::npos) << installed.out;
  ASSERT_EQ(Sh(env + "tmux -L " + inner + " -f " + ShellQuote((dir / "tmux.conf").string()) +
               " new-session -d -s bbs -x 80 -y 24 'sleep 600'")
                .status,
            0);
  TmuxSession client("env -u TMUX tmux -L " + inner + " attach -t bbs", {}, dir.string());
  ASSERT_TRUE(WaitUntil([&] { return !Sh("tmux -L " + inner + " list-clients").out.empty(); }));

  client.send_keys("M-Space");
  auto popup = [&] {
    const std::string screen = ReadFile(screen_file);
    return screen.size() == blank.size() &&
           Row(screen, 24).find("O\x1fn\x1f \x1ft\x1fh\x1f") != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil(popup)) << "no pop-up after M-Space";
  EXPECT_NE(Row(ReadFile(screen_file), 25)
                .find("R\x1f"
                      "e\x1f"
                      "a\x1f"
                      "s\x1f"
                      "o\x1f"
                      "n\x1f"),
            std::string::npos);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(screen_file) == blank; }));
}

// The text after `prefix` on the first indented line of the guide that
// starts with it ("" when none does).
std::string GuideLine(const std::string& prefix) {
  std::istringstream guide(ReadFile(fs::path(YAKKA_SOURCE_DIR) / "docs/guide.md"));
  for (std::string line; std::getline(guide, line);) {
    if (line.rfind("    " + prefix, 0) == 0) return line.substr(4 + prefix.size());
  }
  return "";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The service's sandbox as systemd makes it, in a mount namespace of the
// test's own: every mount read-only but the kernel's (ProtectSystem=strict)
// and the writable paths bound back writable. It keeps each mount's other
// options, which a user namespace may not drop.
std::string SandboxScript(const std::vector<std::string>& writable) {
  std::string script =
      "mount --make-rprivate / || exit 9\n"
      "awk '{ print $5, $6 }' /proc/self/mountinfo | sort -u | while read -r point options; do\n"
      "  case $point in /proc|/proc/*|/sys|/sys/*|/dev|/dev/*) continue ;; esac\n"
      "  mount -o \"remount,bind,$(echo \"$options\" | sed 's/^rw/ro/; s/,rw,/,ro,/')\" \"$point\" 2>/dev/null\n"
      "done\n";
  for (const std::string& path : writable) {
    script += "mount --bind " + ShellQuote(path) + " " + ShellQuote(path) + " && mount -o remount,bind,rw " +
              ShellQuote(path) + " || exit 9\n";
  }
  return script;
}

// "unshare -m" as root, with a user namespace of its own otherwise; ""
// where neither is allowed.
std::string MountNamespace() {
  for (const char* command : {"unshare -m", "unshare -r -m"}) {
    if (Sh(std::string(command) + " true").status == 0) return command;
  }
  return "";
}

// The installed unit's web console as the guide sets it up for the BBS's
// messages: RA from the unit's environment file, the guide's drop-in
// making the BBS writable, the rest of the system read-only as under
// ProtectSystem=strict. Marking and deleting work, and the history shows;
// without the drop-in the base stays read-only, and the page says so.
TEST_F(PackageE2eTest, ServiceSandboxWithTheGuidesDropInReadsAndChangesTheMessages) {
  const std::string unshare = MountNamespace();
  if (unshare.empty()) GTEST_SKIP() << "no mount namespaces here";
  const std::string unit = ReadFile(in_.root / "usr/lib/systemd/system/yakkaweb.service");
  ASSERT_EQ(UnitKey(unit, "ProtectSystem"), "strict");
  ASSERT_EQ(UnitKey(unit, "EnvironmentFile"), "-/etc/yakka/yakkaweb.env");
  const std::string env_line = GuideLine("echo ");
  ASSERT_EQ(env_line, "RA=/srv/bbs | sudo tee /etc/yakka/yakkaweb.env");
  const std::string drop_in = GuideLine("ReadWritePaths=");
  ASSERT_EQ(drop_in, "/srv/bbs");

  const fs::path dir = scratch_.path();
  const fs::path bbs = CopyDemo("bbs");
  WriteMessageBase((bbs / "MSGBASE").string(), {{.subject = "First", .text = "Hello sysop\r\n"},
                                                {.subject = "Second", .text = "Bye\r\n"}});
  WriteFile(bbs / "YAKKA.LOG", "+ 10:00:00  Anna detected in YAKKA\r\n+ 10:00:30  No response from sysop\r\n"
                               "+ 10:01:00  YAKKA Finished\r\n");
  fs::create_directories(dir / "etc");
  fs::create_directories(dir / "log");
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "client");  // the test's cookies
  WriteFile(dir / "etc/yakkaweb.env", Replaced(env_line.substr(0, env_line.find(' ')), "/srv/bbs", bbs.string()) + "\n");
  WriteFile(dir / "password", "read-my-mail\n");
  const std::string web = (usr() / "bin/yakkaweb").string();
  ASSERT_EQ(Sh(ShellQuote(web) + " --add-user jay --accounts " + ShellQuote((dir / "etc/yakkaweb.accounts").string()) +
               " < " + ShellQuote((dir / "password").string()))
                .status,
            0);

  std::string exec = UnitKey(unit, "ExecStart");
  exec = Replaced(Replaced(Replaced(exec, "/usr/bin/", (usr() / "bin").string() + "/"), "/etc/yakka/",
                           (dir / "etc").string() + "/"),
                  "/var/log/" + UnitKey(unit, "LogsDirectory") + "/", (dir / "log").string() + "/");
  const fs::path log = dir / "log/yakkaweb.log";
  ASSERT_NE(exec.find(log.string()), std::string::npos) << exec;

  auto run = [&](std::vector<std::string> writable) {
    writable.push_back((dir / "client").string());
    fs::remove(log);
    const int port = FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string curl = "curl -s -b " + ShellQuote((dir / "client/jar").string()) + " -H 'Origin: " + url + "' ";
    std::string script = SandboxScript(writable) +
                         "touch " + ShellQuote((dir / "outside").string()) + " 2>/dev/null && echo 'writable outside'\n"
                         "set -a; . " + ShellQuote((dir / "etc/yakkaweb.env").string()) + "; set +a\n"
                         "export YAKKA_RUN=" + ShellQuote((dir / "run").string()) + "\n" +
                         exec + " --listen 127.0.0.1:" + std::to_string(port) + " &\n"
                         "for i in $(seq 100); do grep -q 'Web listening' " + ShellQuote(log.string()) +
                         " 2>/dev/null && break; sleep 0.1; done\n"
                         "curl -s -c " + ShellQuote((dir / "client/jar").string()) + " -H 'Origin: " + url +
                         "' -d 'user=jay&password=read-my-mail' " + url + "/login >/dev/null\n"
                         "echo \"mark: $(" + curl + "-X POST " + url + "/api/messages/1/mark)\"\n"
                         "echo \"delete: $(" + curl + "-X POST " + url + "/api/messages/2/delete)\"\n"
                         "echo \"list: $(" + curl + url + "/api/messages)\"\n"
                         "echo \"history: $(" + curl + url + "/api/history)\"\n"
                         "kill $!; wait\n";
    WriteFile(dir / "sandbox.sh", script);
    return Sh("cd " + ShellQuote(dir.string()) + " && " + unshare + " sh sandbox.sh");
  };

  const std::string messages = (bbs / "MSGBASE").string();
  const std::string before = ReadFile(bbs / "MSGBASE/MSGHDR.BBS");
  const CommandResult blocked = run({(dir / "log").string()});
  ASSERT_EQ(blocked.status, 0) << blocked.out;
  EXPECT_EQ(blocked.out.find("writable outside"), std::string::npos) << "the sandbox left the disk writable";
  EXPECT_NE(blocked.out.find("mark: {\"error\":\"open " + messages + "/MSGINFO.BBS: Read-only file system (error 75)"),
            std::string::npos)
      << blocked.out;
  EXPECT_EQ(ReadFile(bbs / "MSGBASE/MSGHDR.BBS"), before);

  const CommandResult served = run({(dir / "log").string(), Replaced(drop_in, "/srv/bbs", bbs.string())});
  ASSERT_EQ(served.status, 0) << served.out;
  EXPECT_EQ(served.out.find("writable outside"), std::string::npos);
  EXPECT_NE(served.out.find("mark: {\"ok\":true}\n"), std::string::npos) << served.out;
  EXPECT_NE(served.out.find("delete: {\"ok\":true}\n"), std::string::npos) << served.out;
  EXPECT_TRUE(std::regex_search(served.out, std::regex("list: \\{[^\n]*\"First\""))) << served.out;
  EXPECT_EQ(served.out.find("\"Second\""), std::string::npos) << served.out;
  EXPECT_NE(served.out.find("\"pages\":1,"), std::string::npos) << served.out;
  EXPECT_NE(ReadFile(bbs / "MSGBASE/MSGHDR.BBS"), before);
  EXPECT_FALSE(fs::exists(dir / "outside"));
}

// Every variable read by a program's sources, so a new one cannot go
// undocumented. RA is found by scanning the environment, not by name.
std::set<std::string> VariablesReadBy(const std::vector<std::string>& sources) {
  std::set<std::string> names{"RA"};
  const std::regex read(R"((?:getenv|\.get)\(\s*"([A-Z][A-Z0-9_]*)\")");
  const std::regex own(R"("((?:YAKKA|YAKKATSR)_[A-Z0-9_]*)\")");
  std::vector<fs::path> files;
  for (const std::string& source : sources) {
    const fs::path path = fs::path(YAKKA_SOURCE_DIR) / source;
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::recursive_directory_iterator(path)) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
  }
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    if (name.ends_with("_test.cc") || !(name.ends_with(".cc") || name.ends_with(".h"))) continue;
    const std::string text = ReadFile(file);
    for (const std::regex& pattern : {read, own}) {
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        names.insert((*it)[1].str());
      }
    }
  }
  return names;
}

TEST_F(PackageE2eTest, ManualPagesRenderWithoutWarningsAndNameEveryVariable) {
  const struct {
    std::string page;
    std::vector<std::string> sources;  // what the program is built from
    bool reads_ra = true;               // finds the system directory
  } cases[] = {
      {"yakka", {"door", "common"}},
      {"yakkacfg",
       {"utility", "common/console/curses_console.cc", "common/files/path_resolver.cc",
        "common/speaker/speaker.cc"}},
      {"yakkatsr", {"resident", "common/files/path_resolver.cc", "common/files/system_directory.cc"}},
      {"yakkadrop", {"dropfile"}},
      {"yakkacon", {"console", "common/sharing/console_access.cc", "common/console/curses_console.cc"}, false},
      {"yakkaweb", {"web", "common/sharing/console_access.cc", "common/sharing/console_socket.cc"}, false},
      {"yakkamsg",
       {"messages", "common/msgbase", "common/history", "common/files/path_resolver.cc",
        "common/files/system_directory.cc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::string page = (usr() / "share/man/man1" / (c.page + ".1.gz")).string();
    CommandResult warnings = Sh("MANWIDTH=80 man --warnings -l " + ShellQuote(page) + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.out, "");
    CommandResult rendered = Sh("MANWIDTH=80 man -l " + ShellQuote(page));
    ASSERT_EQ(rendered.status, 0) << rendered.out;
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      EXPECT_NE(rendered.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
    EXPECT_NE(rendered.out.find("YAKKA V" + ProjectVersion()), std::string::npos);
    // Names are looked for in the ENVIRONMENT section of the page's source:
    // the rendered text may hyphenate them at a line end.
    const std::string source = Sh("zcat " + ShellQuote(page)).out;
    const size_t from = source.find(".SH ENVIRONMENT\n");
    ASSERT_NE(from, std::string::npos);
    const std::string environment = source.substr(from, source.find("\n.SH ", from + 1) - from);
    std::set<std::string> variables = VariablesReadBy(c.sources);
    if (!c.reads_ra) variables.erase("RA");
    for (const std::string& variable : variables) {
      EXPECT_NE(environment.find(variable), std::string::npos) << variable << " is not documented";
    }
  }
}

}  // namespace
}  // namespace yakka::test
