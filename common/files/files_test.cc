/*
 * Checks Files, and in one case AppendingFile, against real files in a scratch directory made for
 * the test at hand. Input files are mostly laid down, and results read back, with plain streams
 * and system calls, so an expectation does not lean on the class it checks. Failures are compared
 * by FileError number, which NumberOf() turns into a plain value. Where root's powers, a resource
 * limit or several nodes matter, the work runs in forked children that report through their exit
 * status. Faults that are hard to provoke come from a FaultyFileSystem handed to a separate Files
 * object.
 */
#include "common/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "common/files/file_error.h"

namespace yakka {
namespace {

namespace fs = std::filesystem;

// Files are named by absolute paths under root_, so tests share nothing on disk and do not depend
// on the working directory.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = test::MakeScratchDirectory("yakka-files");
    chmod(root_.c_str(), 0755);  // so an unprivileged child can enter it
  }
  // Removing entries needs write permission on the directories, not on the files, so a test may
  // leave a file at mode 0444 or 0, but must put root_ itself back to 0755.
  void TearDown() override { fs::remove_all(root_); }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  // Truncates an existing file in place, so its mode and its hard links stay. The temporary stream
  // closes at the end of the statement, and the bytes are in the file before the next line runs.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A missing file reads as "" too, so where absence matters a test asks fs::exists() or Listing()
  // instead.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename());
    // A directory iterator gives names in no fixed order; sorted, they can be compared with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The error number `op` fails with, 0 when it does not throw.
  static int NumberOf(const std::function<void()>& op) {
    // Only a FileError becomes a number. Another exception passes through and fails the test
    // instead of looking like an expected error.
    try {
      op();
    } catch (const FileError& e) {
      return e.number();
    }
    return 0;
  }

  // Runs `op` in a child without root's privileges (tests here run as
  // root, who may write any file) and gives its error number.
  static int NumberAsNobody(const std::function<void()>& op) {
    // Dropping root cannot be undone within a process, so it happens in a child and the test
    // itself keeps its rights.
    pid_t pid = fork();
    if (pid == 0) {
      // The group goes first: after setuid() the process may no longer change it. Status 255 means
      // the privileges could not be dropped, so it never passes for the expected number.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
      // _exit() keeps the child from running on into the rest of the test and from flushing
      // buffers copied from the parent. An exit status holds 8 bits, so this works for error
      // numbers below 255.
      _exit(NumberOf(op));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches no error number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // With an empty environment no drive is mapped; a test that needs a drive letter makes its own
  // Files with YAKKA_DRIVE_C set.
  Files files_{PathResolver(Environment{})};
  std::string root_;
};

// CR LF is one line end only in that order: "a\n\rb" has two, with an empty line between them. A
// line end at the very end of the file starts no further line, so "one\r\n" is one line and "\r\n"
// is one empty line. The row with a NUL gives its length of 6, since a bare literal would stop at
// the NUL.
TEST_F(FilesTest, ReadLinesSplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"one\r\n", {"one"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"kept\x1aignored\r\nafter", {"kept"}},
      {"\x1a", {}},
      {std::string("bin\0\xff\x7f", 6) + "\r\n", {std::string("bin\0\xff\x7f", 6)}},
      {std::string(100000, 'x') + "\nend", {std::string(100000, 'x'), "end"}},
  };
  for (const Case& c : cases) {
    Write("T.TXT", c.bytes);
    EXPECT_EQ(files_.read_lines(Path("T.TXT")), c.lines) << c.bytes.substr(0, 20);
    std::vector<std::string> one_by_one;
    // SIZE_MAX means no cut, so the piecewise reader must give exactly what read_lines() gives,
    // the 100000-byte line included.
    files_.for_each_line(Path("T.TXT"), SIZE_MAX, [&](std::string_view line) { one_by_one.emplace_back(line); });
    EXPECT_EQ(one_by_one, c.lines) << c.bytes.substr(0, 20);
  }
}

// Lines handed over one at a time keep at most the cap of each: a CR LF
// split between two reads is still one line end, and a line of megabytes
// is cut, not kept.
TEST_F(FilesTest, LinesOneByOneAreCutAtTheCap) {
  const std::string huge(3 * 1024 * 1024, 'h');
  // The 65535 letters put the CR at offset 65535 and its LF at 65536, on either side of a 64 KB
  // boundary. Taken for two line ends, they would add an empty line before SPLIT.
  Write("BIG.CTL", std::string(65535, 'a') + "\r\nSPLIT\r\n" + huge + "\nLAST");
  std::vector<std::string> lines;
  files_.for_each_line(Path("BIG.CTL"), 10, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(10, 'a'), "SPLIT", std::string(10, 'h'), "LAST"}));
}

// An offset at or beyond the end gives an empty string, not an error; only a negative offset
// fails, with 63. In a 10-byte file, 5 bytes from offset 8 come back as the 2 that are there.
TEST_F(FilesTest, ReadAtNeverReadsPastTheEnd) {
  Write("REC.DAT", "0123456789");
  EXPECT_EQ(files_.read_at(Path("REC.DAT"), 2, 3), "234");
  EXPECT_EQ(files_.read_at(Path("REC.DAT"), 8, 5), "89");
  EXPECT_EQ(files_.read_at(Path("REC.DAT"), 10, 1), "");
  EXPECT_EQ(files_.read_at(Path("REC.DAT"), 1000, 4), "");
  // The size is an upper limit, not a promise: SIZE_MAX must neither overflow when added to the
  // offset nor be allocated in advance.
  EXPECT_EQ(files_.read_at(Path("REC.DAT"), 0, SIZE_MAX), "0123456789");
  EXPECT_EQ(NumberOf([&] { files_.read_at(Path("REC.DAT"), -1, 4); }), 63);
  EXPECT_EQ(files_.read_all(Path("REC.DAT")), "0123456789");
}

TEST_F(FilesTest, WriteAtChangesOneRecordOfAnExistingFile) {
  Write("REC.DAT", "0123456789");
  files_.write_at(Path("REC.DAT"), 4, "AB");
  EXPECT_EQ(Read("REC.DAT"), "0123AB6789");
  files_.write_at(Path("REC.DAT"), 12, "Z");  // past the end: the gap reads as zeros
  // The file had 10 bytes, so writing at 12 leaves bytes 10 and 11 as zeros and makes it 13 long.
  // The explicit 13 keeps the literal's NULs.
  EXPECT_EQ(Read("REC.DAT"), std::string("0123AB6789\0\0Z", 13));
  // A record write never creates its file: a missing one is error 53, and nothing is left under
  // the name.
  EXPECT_EQ(NumberOf([&] { files_.write_at(Path("NEW.DAT"), 0, "x"); }), 53);
  EXPECT_FALSE(fs::exists(Path("NEW.DAT")));
  // On Linux /dev/full opens normally and refuses each write with ENOSPC, so this reaches the
  // disk-full number without filling a disk.
  EXPECT_EQ(NumberOf([&] { files_.write_at("/dev/full", 0, "x"); }), 61);
}

// A missing file (53) is kept apart from a missing directory on the way to it (76), and a plain
// file used as a directory counts as the latter. Names that cannot exist, with a NUL inside or 300
// bytes long, give 64 instead of 53.
TEST_F(FilesTest, FailuresCarryTheHandlersNumbers) {
  Write("RO.TXT", "old");
  chmod(Path("RO.TXT").c_str(), 0444);
  fs::create_directory(Path("DIR"));
  struct Case {
    const char* what;
    std::function<void()> op;
    int number;
  } cases[] = {
      {"missing file", [&] { files_.read_all(Path("NONE.TXT")); }, 53},
      {"missing directory", [&] { files_.read_all(Path("NODIR/NONE.TXT")); }, 76},
      {"missing directory on write", [&] { files_.append(Path("NODIR/YAKKA.CAP"), "x"); }, 76},
      {"file used as a directory", [&] { files_.write_all(Path("RO.TXT/X"), "x"); }, 76},
      {"full device", [&] { files_.write_all("/dev/full", "x"); }, 61},
      {"full device append", [&] { files_.append("/dev/full", "line\r\n"); }, 61},
      {"a directory", [&] { files_.write_all(Path("DIR"), "x"); }, 75},
      {"remove missing", [&] { files_.remove(Path("NONE.TXT")); }, 53},
      {"name with a NUL", [&] { files_.read_all(std::string("A\0B", 3)); }, 64},
      {"name too long", [&] { files_.read_all(Path(std::string(300, 'N'))); }, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOf(c.op), c.number) << c.what;
  // Root may write a file of mode 0444, so the refusal shows only in a child without its
  // privileges.
  EXPECT_EQ(NumberAsNobody([&] { files_.write_all(Path("RO.TXT"), "new"); }), 75);
  EXPECT_EQ(NumberAsNobody([&] { files_.append(Path("RO.TXT"), "new"); }), 75);
  EXPECT_EQ(Read("RO.TXT"), "old");
}

TEST_F(FilesTest, MessageNamesOperationPathAndReason) {
  try {
    files_.read_all(Path("NONE.TXT"));
    // Reached only when nothing was thrown; without it a read that succeeded would pass the test
    // unnoticed.
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "open " + Path("NONE.TXT") + ": No such file or directory");
  }
}

TEST_F(FilesTest, ExistsMeansTheFileOpensForReading) {
  Write("YES.TXT", "");
  fs::create_directory(Path("DIR"));
  Write("SECRET.TXT", "x");
  // Mode 0 shuts out everyone but root, which is why this file is asked about from the
  // unprivileged child below.
  chmod(Path("SECRET.TXT").c_str(), 0);
  EXPECT_TRUE(files_.exists(Path("YES.TXT")));
  EXPECT_TRUE(files_.exists(Path("yes.txt")));
  EXPECT_FALSE(files_.exists(Path("NO.TXT")));
  EXPECT_FALSE(files_.exists(Path("DIR")));
  // The length 8 takes in the NUL. Cut at it, the name would be that of the existing YES.TXT, so
  // the answer must be false and not an error.
  EXPECT_FALSE(files_.exists(std::string("YES.TXT\0", 8)));
  // The child can report only an error number, so a "yes" from exists() is turned into error 1 and
  // the expected 0 stands for "no".
  EXPECT_EQ(NumberAsNobody([&] {
              if (files_.exists(Path("SECRET.TXT"))) throw FileError(1, "seen");
            }),
            0);
}

TEST_F(FilesTest, NamesGoThroughTheResolver) {
  fs::create_directory(Path("SYS"));
  Write("SYS/CONFIG.RA", "cfg");
  Files files{PathResolver(Environment{{"YAKKA_DRIVE_C=" + root_}})};
  EXPECT_EQ(files.read_all("c:\\sys\\config.ra"), "cfg");
  // The directory exists and is found in another case, while the new file keeps its name as
  // written: Yakka.Log, not YAKKA.LOG.
  files.write_all("C:\\Sys\\Yakka.Log", "log");
  EXPECT_EQ(Read("SYS/Yakka.Log"), "log");
  files.write_all("C:\\SYS\\CONFIG.ra", "new");  // an existing name in another case
  EXPECT_EQ(Read("SYS/CONFIG.RA"), "new");
  files.remove("c:\\sys\\yakka.log");
  EXPECT_FALSE(fs::exists(Path("SYS/Yakka.Log")));
}

// Names are tried as written first; every operation must still land on the
// file of another case, and none may make a second file beside it.
TEST_F(FilesTest, EveryOperationFindsTheFileInAnotherCase) {
  fs::create_directory(Path("SYS"));
  Files files{PathResolver(Environment{{"YAKKA_DRIVE_C=" + root_}})};
  // The operations below capture this by reference, so one table serves both spellings: the loop
  // sets the name before it runs a row.
  std::string name;
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* after;
  } cases[] = {
      {"read_all", [&] { EXPECT_EQ(files.read_all(name), "0123"); }, "0123"},
      {"read_at", [&] { EXPECT_EQ(files.read_at(name, 1, 2), "12"); }, "0123"},
      {"first lines", [&] { EXPECT_EQ(files.read_first_lines(name, 1), std::vector<std::string>{"0123"}); }, "0123"},
      {"size", [&] { EXPECT_EQ(files.size(name), 4); }, "0123"},
      {"exists", [&] { EXPECT_TRUE(files.exists(name)); }, "0123"},
      {"write_at", [&] { files.write_at(name, 1, "x"); }, "0x23"},
      {"truncate", [&] { files.truncate(name, 2); }, "01"},
      {"append", [&] { files.append(name, "4"); }, "01234"},
      {"append_line", [&] { files.append_line(name, "4", "\n"); }, "0123\n4\n"},
      {"write_all refusing links", [&] { files.write_all(name, "new", Files::Links::kRefuse); }, "new"},
      {"lock", [&] { EXPECT_NE(files.lock(name, 0), nullptr); }, "0123"},
      {"appending file", [&] { AppendingFile(files, name).append("4"); }, "01234"},
  };
  // Only the file's own name in another case, and its directory's too.
  for (const Case& c : cases) for (const char* written : {"c:\\SYS\\yakka.log", "c:\\sys\\Yakka.Log"}) {
    name = written;
    // Puts the same four bytes back before each run. They have no line end, which is why
    // append_line must give "0123\n4\n", and the AppendingFile row relies on its destructor to
    // write the buffered "4".
    Write("SYS/YAKKA.LOG", "0123");
    c.run();
    EXPECT_EQ(Read("SYS/YAKKA.LOG"), c.after) << c.what << " " << name;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Path("SYS"))) names.push_back(e.path().filename());
    // The whole listing is compared, because an operation that created a second file in the
    // written case could still leave YAKKA.LOG looking right.
    EXPECT_EQ(names, std::vector<std::string>{"YAKKA.LOG"}) << c.what << " " << name;
  }
}

TEST_F(FilesTest, AppendCreatesAndAddsToTheEnd) {
  files_.append(Path("YAKKA.LOG"), "one\r\n");
  files_.append(Path("YAKKA.LOG"), "two\r\n");
  EXPECT_EQ(Read("YAKKA.LOG"), "one\r\ntwo\r\n");
}

// A missing or empty file has no last line to finish, so nothing goes before "C". A lone CR or LF
// counts as a line end and is left as it is; only "A\r\nB" gets the extra "\r\n".
TEST_F(FilesTest, AppendLineStartsALineOfItsOwn) {
  const struct {
    std::string before, after;  // "-" for no file
  } cases[] = {
      {"-", "C\r\n"},           {"", "C\r\n"},
      {"A\r\n", "A\r\nC\r\n"}, {"A\n", "A\nC\r\n"},
      {"A\r", "A\rC\r\n"},      {"A\r\nB", "A\r\nB\r\nC\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Clears the previous row's file, so that the "-" row really starts without one.
    std::filesystem::remove(Path("LIST.CTL"));
    if (c.before != "-") files_.write_all(Path("LIST.CTL"), c.before);
    files_.append_line(Path("LIST.CTL"), "C", "\r\n");
    EXPECT_EQ(Read("LIST.CTL"), c.after);
  }
}

TEST_F(FilesTest, AppendWaitsForAnotherNodesLockThenGivesUpWith70) {
  Write("YAKKA.LOG", "");
  // flock() locks belong to the open file, not to the process, so a second descriptor here shuts
  // out append() just as another node would. Read-only is enough to take the exclusive lock.
  int holder = open(Path("YAKKA.LOG").c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // With no wait allowed, the held lock gives error 70 at once instead of after the default 5000
  // ms.
  files_.set_lock_wait_ms(0);
  EXPECT_EQ(NumberOf([&] { files_.append(Path("YAKKA.LOG"), "x"); }), 70);
  EXPECT_EQ(Read("YAKKA.LOG"), "");
  // Closing the only descriptor of that open file releases the lock, so the next append goes
  // through.
  close(holder);
  files_.append(Path("YAKKA.LOG"), "x");
  EXPECT_EQ(Read("YAKKA.LOG"), "x");
}

TEST_F(FilesTest, AppendsFromSeveralNodesNeverInterleave) {
  constexpr int kNodes = 4, kLines = 50, kLength = 70000;  // longer than a pipe's write
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string line(kLength, static_cast<char>('A' + n));
      line += "\r\n";
      try {
        for (int i = 0; i < kLines; ++i) files_.append(Path("SHARED.LOG"), line);
      } catch (...) {
        // The child must end here on either path: going on, it would fork nodes of its own in the
        // outer loop and then remove the shared directory.
        _exit(1);
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> lines = files_.read_lines(Path("SHARED.LOG"));
  // 4 nodes with 50 lines each must give 200 lines; a lost or overwritten append shows here, a
  // mixed one in the checks below.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kNodes * kLines));
  for (const std::string& l : lines) {
    ASSERT_EQ(l.size(), static_cast<size_t>(kLength));
    // Each node writes a letter of its own, so a line with any byte unlike its first holds parts
    // from two nodes.
    EXPECT_EQ(l.find_first_not_of(l[0]), std::string::npos);
  }
}

// The renamed file is a new one, so the old mode 0640 survives only if it is carried over.
// Replacing a name with no old file simply makes it, and the listing would show a temporary file
// left behind.
TEST_F(FilesTest, ReplaceKeepsTheModeAndLeavesNoTemporaryFile) {
  Write("YAKKA.CTL", "old");
  chmod(Path("YAKKA.CTL").c_str(), 0640);
  files_.replace(Path("YAKKA.CTL"), "new contents");
  EXPECT_EQ(Read("YAKKA.CTL"), "new contents");
  struct stat st;
  ASSERT_EQ(stat(Path("YAKKA.CTL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  files_.replace(Path("FRESH.CTL"), "made");
  EXPECT_EQ(Read("FRESH.CTL"), "made");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"FRESH.CTL", "YAKKA.CTL"}));
  EXPECT_EQ(NumberOf([&] { files_.replace(Path("NODIR/YAKKA.CTL"), "x"); }), 76);
}

TEST_F(FilesTest, ReplaceThatFailsLeavesTheOldFileWhole) {
  Write("YAKKA.CTL", "old settings");
  // A file-size limit makes the write of the new file fail half way.
  pid_t pid = fork();
  if (pid == 0) {
    // Writing past the size limit raises SIGXFSZ, which ends the process by default; ignored, it
    // lets write() return an error that replace() must handle.
    signal(SIGXFSZ, SIG_IGN);
    // Sets the soft and hard limits to 4 bytes, so the 1000-byte file cannot be completed. The
    // limit stays in the child and does not touch later tests.
    rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Turns the result round: status 0 says that replace() failed as it should, whatever the
    // number.
    _exit(NumberOf([&] { files_.replace(Path("YAKKA.CTL"), std::string(1000, 'n')); }) != 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "replace did not fail";
  EXPECT_EQ(Read("YAKKA.CTL"), "old settings");
  EXPECT_EQ(Listing(), std::vector<std::string>{"YAKKA.CTL"});
  // Unwritable directory: the new file cannot even be made.
  chmod(root_.c_str(), 0555);
  EXPECT_EQ(NumberAsNobody([&] { files_.replace(Path("YAKKA.CTL"), "x"); }), 75);
  // Needed before the directory is cleared away: without root's rights nothing can be deleted from
  // a directory of mode 0555.
  chmod(root_.c_str(), 0755);
  EXPECT_EQ(Read("YAKKA.CTL"), "old settings");
}

TEST_F(FilesTest, WriteAllTruncates) {
  Write("F.TXT", "a long old text");
  files_.write_all(Path("F.TXT"), "new");
  EXPECT_EQ(Read("F.TXT"), "new");
  // Writing no bytes must still empty the file, so an empty string is no reason to skip the open.
  files_.write_all(Path("F.TXT"), "");
  EXPECT_EQ(Read("F.TXT"), "");
}

// A save through a symbolic link (relative, absolute, or a chain of both)
// rewrites the file it leads to: the link stays a link, the temporary file
// lives beside the target.
TEST_F(FilesTest, ReplaceThroughALinkWritesItsTarget) {
  fs::create_directory(Path("real"));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
  } cases[] = {
      {"relative", {{"YAKKA.CTL", "real/yakka.ctl"}}},
      {"absolute", {{"YAKKA.CTL", Path("real/yakka.ctl")}}},
      {"chain", {{"YAKKA.CTL", "HOP.CTL"}, {"HOP.CTL", Path("real/yakka.ctl")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("real/yakka.ctl", "old");
    // An unusual mode, so that the check below can tell a mode taken from the target from one
    // given to any new file.
    chmod(Path("real/yakka.ctl").c_str(), 0600);
    for (const auto& [link, target] : c.links) fs::create_symlink(target, Path(link));
    files_.replace(Path("YAKKA.CTL"), "new");
    EXPECT_TRUE(fs::is_symlink(Path("YAKKA.CTL")));
    EXPECT_EQ(Read("real/yakka.ctl"), "new");
    struct stat st;
    ASSERT_EQ(stat(Path("real/yakka.ctl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The target's directory holds one entry, so the temporary file was renamed away and not left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
    // Removes the links themselves, not what they lead to, so the next row can make YAKKA.CTL
    // again.
    for (const auto& link : c.links) fs::remove(Path(link.first));
  }
  // A link to itself has no end to find: following it must stop with an error instead of going
  // round for ever. Which number it gives is left open.
  fs::create_symlink("LOOP.CTL", Path("LOOP.CTL"));
  EXPECT_NE(NumberOf([&] { files_.replace(Path("LOOP.CTL"), "x"); }), 0);
}

// A FIFO in a host file's place would block the open (or the read) for
// good: it is refused at once, as is a device to read from.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo(Path("CONFIG.RA").c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"read_all of a FIFO", [&] { files_.read_all(Path("CONFIG.RA")); }},
      {"read_at of a FIFO", [&] { files_.read_at(Path("CONFIG.RA"), 0, 10); }},
      {"write_at of a FIFO", [&] { files_.write_at(Path("CONFIG.RA"), 0, "x"); }},
      {"append to a FIFO", [&] { files_.append(Path("CONFIG.RA"), "x"); }},
      {"read of a device", [&] { files_.read_all("/dev/zero"); }},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOf(c.op), error_number::kPathFileAccess) << c.what;
  // Another program holding the FIFO's other end changes nothing.
  int reader = open(Path("CONFIG.RA").c_str(), O_RDONLY | O_NONBLOCK);
  // With a reader present the FIFO can be opened for writing, so here the refusal has to come from
  // looking at what was opened.
  EXPECT_EQ(NumberOf([&] { files_.write_all(Path("CONFIG.RA"), "x"); }), error_number::kPathFileAccess);
  close(reader);
  // A character device may be written to, so this must not throw; there is nothing to read back.
  files_.append("/dev/null", "a log nobody keeps");
}

// A missing file is an ordinary answer, nullopt, but a missing directory is still error 76.
TEST_F(FilesTest, SizeAndTruncate) {
  EXPECT_EQ(files_.size(Path("NONE.DAT")), std::nullopt);
  EXPECT_EQ(NumberOf([&] { files_.size(Path("NODIR/NONE.DAT")); }), 76);
  Write("F.DAT", "0123456789");
  EXPECT_EQ(files_.size(Path("F.DAT")), 10);
  files_.truncate(Path("F.DAT"), 4);
  EXPECT_EQ(Read("F.DAT"), "0123");
}

// The test file system fails the chosen call once, or from then on.
TEST_F(FilesTest, FaultyFileSystemFailsTheChosenCall) {
  test::FaultyFileSystem faulty;
  Files files{PathResolver(Environment{}), faulty};
  Write("F.DAT", "0123456789");
  // Counted from here, the second open fails, once: the first read works, the second gives 67 (too
  // many files open), and the third works again.
  faulty.fail_open(2, EMFILE);
  EXPECT_EQ(files.read_all(Path("F.DAT")), "0123456789");
  EXPECT_EQ(NumberOf([&] { files.read_all(Path("F.DAT")); }), 67);
  EXPECT_EQ(files.read_all(Path("F.DAT")), "0123456789");

  // The last argument makes the failure lasting: the first write goes through, the second fails,
  // and so does the append after it.
  faulty.fail_write(2, ENOSPC, true);
  files.write_at(Path("F.DAT"), 0, "a");
  EXPECT_EQ(NumberOf([&] { files.write_at(Path("F.DAT"), 1, "b"); }), 61);
  EXPECT_EQ(NumberOf([&] { files.append(Path("F.DAT"), "c"); }), 61);
  // Only the first write arrived: "a" at offset 0, with neither "b" nor "c".
  EXPECT_EQ(Read("F.DAT"), "a123456789");
  // The name is listed once although three writes to it were tried.
  EXPECT_EQ(faulty.written(), std::vector<std::string>{Path("F.DAT")});
}

TEST_F(FilesTest, ReadFirstLinesStopsAfterThem) {
  // The head stops between the CR and LF that end the third line; that pair must count as one line
  // end, or an empty line would come before "four".
  const std::string head = "one\r\ntwo\nthree\r";
  Write("T.TXT", head + "\nfour\r\nfive");
  EXPECT_EQ(files_.read_first_lines(Path("T.TXT"), 3), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(files_.read_first_lines(Path("T.TXT"), 9),
            (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  // The limit of 2 bytes falls inside "one", and what was read up to it still counts as a line.
  EXPECT_EQ(files_.read_first_lines(Path("T.TXT"), 1, 2), (std::vector<std::string>{"on"}));
  // The literal is split because "\x1ab" would be read as one longer hex escape. The byte 26 ends
  // the text, so asking for two lines gives only "a".
  Write("T.TXT", "a\x1a" "b\r\nc");
  EXPECT_EQ(files_.read_first_lines(Path("T.TXT"), 2), (std::vector<std::string>{"a"}));
  // A file far longer than its first line is not read to its end.
  Write("BIG.TXT", "7\r\n");
  // Stretches the file to 64 GiB, a hole that reads as zeros; reading to the end would take far
  // too long to go unnoticed.
  ASSERT_EQ(truncate(Path("BIG.TXT").c_str(), off_t{64} << 30), 0);
  EXPECT_EQ(files_.read_first_lines(Path("BIG.TXT"), 1), (std::vector<std::string>{"7"}));
  Write("BIG.TXT", "");
  ASSERT_EQ(truncate(Path("BIG.TXT").c_str(), off_t{64} << 30), 0);
  // No line end ever comes, so reading stops at the default limit of 64 KB and hands back those
  // zeros as the one line.
  EXPECT_EQ(files_.read_first_lines(Path("BIG.TXT"), 1), (std::vector<std::string>{std::string(64 * 1024, '\0')}));
  EXPECT_EQ(NumberOf([&] { files_.read_first_lines(Path("NONE.TXT"), 1); }), 53);
}

// A file made afresh refuses what may stand in its place; a followed one
// writes through it as before.
TEST_F(FilesTest, RefusingLinksLeavesWhatTheyPointAtAlone) {
  const Files::Links refuse = Files::Links::kRefuse;
  Write("TARGET", "precious");
  fs::create_symlink(Path("TARGET"), Path("LINK"));
  // Following this link with a creating open would make NOWHERE, which is checked to be absent at
  // the end.
  fs::create_symlink(Path("NOWHERE"), Path("DANGLING"));
  // A hard link is a regular file like any other; only its link count of 2 shows that writing to
  // it would change TARGET.
  ASSERT_EQ(link(Path("TARGET").c_str(), Path("HARD").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("FIFO").c_str(), 0600), 0);
  const std::function<void(const std::string&)> writes[] = {
      [&](const std::string& name) { files_.write_all(Path(name), "x", refuse); },
      [&](const std::string& name) { files_.write_at(Path(name), 0, "x", refuse); },
      [&](const std::string& name) { files_.append(Path(name), "x", refuse); },
  };
  for (const auto& write : writes) {
    for (const char* name : {"LINK", "DANGLING", "HARD"}) {
      EXPECT_EQ(NumberOf([&] { write(name); }), 75) << name;
    }
    // Without a reader the FIFO does not even open (and never waits for one):
    // not a regular file, as with a reader.
    EXPECT_EQ(NumberOf([&] { write("FIFO"); }), 75);
  }
  EXPECT_EQ(Read("TARGET"), "precious");
  EXPECT_FALSE(fs::exists(Path("NOWHERE")));
  // Refusing links does not hide the ordinary reason: a missing directory stays 76 and does not
  // become 75.
  EXPECT_EQ(NumberOf([&] { files_.write_all(Path("DIR/NEW"), "x", refuse); }), 76);

  files_.write_all(Path("NEW"), "fresh", refuse);
  files_.write_all(Path("NEW"), "new", refuse);  // truncated once known to be plain
  files_.append(Path("NEW"), "er", refuse);
  // The steps leave "new", then "newer", then "Newer": on a plain file of one name, refusing links
  // changes nothing.
  files_.write_at(Path("NEW"), 0, "N", refuse);
  EXPECT_EQ(Read("NEW"), "Newer");
  // The default follows the link, and TARGET having a second hard link does not matter then.
  files_.append(Path("LINK"), " still");
  EXPECT_EQ(Read("TARGET"), "precious still");
}

}  // namespace
}  // namespace yakka
