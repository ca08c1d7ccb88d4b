// File operations in the programs' terms: each opens, works and closes
// within one call, names go through the PathResolver, and every failure is
// a FileError with the handler's number. A missing optional file is tested
// with exists() first, as the programs always did. Only regular files are
// host files: a FIFO, socket or device in a file's place is refused (error
// 75) instead of waited on, except that writes may go to a character device
// such as /dev/null. The system calls go through a FileSystem, so that tests
// can make any one of them fail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/file_system.h"
#include "common/files/path_resolver.h"

namespace yakka {

// An exclusive advisory lock on a file, held until destroyed.
class FileLock {
 public:
  FileLock(FileSystem& fs, int fd) : fs_(&fs), fd_(fd) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileSystem* fs_;
  int fd_;
};

class Files;

// A file kept open for appending, for a transcript written a line at a time:
// appended bytes wait in a buffer of a few KB until flush(); each write
// takes the exclusive lock for itself only, so nodes never interleave, and
// the name is looked up once, not at every write. A file removed meanwhile
// is made afresh under its name. Failures are FileErrors as with
// Files::append(); the destructor writes what is left and swallows them.
class AppendingFile {
 public:
  static constexpr size_t kBufferSize = 4096;

  AppendingFile(const Files& files, std::string name);
  ~AppendingFile();
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;

  const std::string& name() const { return name_; }
  // Opens the file now: a name no file can take fails here, not at the
  // first flush. Later flushes reopen it whenever the name no longer names
  // the open file.
  void open();
  // Written at once when the buffer is full.
  void append(std::string_view bytes);
  void flush();

 private:
  // The name still leads to the open file (not moved, removed or replaced).
  bool still_named() const;

  const Files& files_;
  std::string name_;
  std::string path_;
  std::string pending_;
  int fd_ = -1;
};

class Files {
 public:
  // Whether a write goes through a symbolic link at the file's own name.
  // A file the program makes afresh from outside data refuses one (and a
  // second hard link, a FIFO or a device), so a link planted in its place
  // cannot send the data over another file; a log or capture file the
  // sysop links elsewhere is followed.
  enum class Links { kFollow, kRefuse };

  explicit Files(PathResolver resolver, FileSystem& fs = PosixFileSystem())
      : resolver_(std::move(resolver)), fs_(&fs) {}

  // How a file this object creates is made: kShared as the umask says,
  // kPrivate closed to others (private_files.h). A program whose files hold
  // what callers typed, or who called, makes them private.
  enum class NewFiles { kShared, kPrivate };
  void set_new_files(NewFiles kind) { new_files_ = kind; }
  NewFiles new_files() const { return new_files_; }

  const PathResolver& resolver() const { return resolver_; }
  std::string resolve(std::string_view name) const { return resolver_.resolve(name); }

  // The file opens for reading (a directory is not a file).
  bool exists(std::string_view name) const;
  // Text lines without their line ends (CR LF, LF or a lone CR at the end).
  // A final line without a line end counts; a CP/M end-of-file byte (26)
  // ends the text.
  std::vector<std::string> read_lines(std::string_view name) const;
  // The lines the same way, handed to `line` one at a time as the file is
  // read in pieces, so a file of any size never sits in memory: a line
  // longer than `max_line` bytes is cut to them and the rest of it skipped.
  void for_each_line(std::string_view name, size_t max_line,
                     const std::function<void(std::string_view)>& line) const;
  // The first `count` lines the same way, read no further than they go and
  // never past `max_bytes`: for files of which only the head is used.
  std::vector<std::string> read_first_lines(std::string_view name, size_t count,
                                            size_t max_bytes = 64 * 1024) const;
  // The whole file.
  std::string read_all(std::string_view name) const;
  // Up to `size` bytes from `offset`: fewer when the file is shorter.
  std::string read_at(std::string_view name, int64_t offset, size_t size) const;
  // The length in bytes; nothing when the file does not exist (its
  // directory does).
  std::optional<int64_t> size(std::string_view name) const;
  // Cuts an existing file to `length` bytes.
  void truncate(std::string_view name, int64_t length) const;
  // Writes `bytes` at `offset` of an existing file (a record write).
  void write_at(std::string_view name, int64_t offset, std::string_view bytes,
                Links links = Links::kFollow) const;
  // Appends under an exclusive advisory lock so nodes never interleave.
  // Another program holding the lock longer than the lock wait is error 70.
  void append(std::string_view name, std::string_view bytes, Links links = Links::kFollow) const;
  // Appends `line` and `line_end` on a line of its own: when the file's
  // last line has no line end, it gets `line_end` first. Under the same lock.
  void append_line(std::string_view name, std::string_view line, std::string_view line_end) const;
  // Creates or truncates the file and writes `bytes`.
  void write_all(std::string_view name, std::string_view bytes, Links links = Links::kFollow) const;
  // Writes a new file beside it and renames it into place, so the old file
  // stays whole until the new one is complete. A name that is a symbolic
  // link keeps its link: the file it leads to is the one replaced; with
  // Links::kRefuse the new file takes the name's place, link or not.
  void replace(std::string_view name, std::string_view bytes, Links links = Links::kFollow) const;

  // Who may have put a symbolic link at `name`. A link made by this
  // program's user, or by the owner of the directory it sits in, is that
  // user's own set-up (the kernel's protected-symlinks rule); one made by
  // anybody else may be a trap.
  enum class LinkAt { kNone, kTrusted, kForeign };
  LinkAt link_at(std::string_view name) const;
  // Creates the file only when no file of that name exists (not even a
  // link) and writes `bytes`: false, with nothing written, when one does.
  bool create_new(std::string_view name, std::string_view bytes) const;
  void remove(std::string_view name) const;

  // Opens `name` (creating it empty when missing) and takes an exclusive
  // lock on it, waiting up to `wait_ms` for another node's; past that it is
  // error 70. While it waits it calls `waiting` every few milliseconds (it
  // may throw to give up), else it sleeps.
  std::unique_ptr<FileLock> lock(std::string_view name, int wait_ms,
                                 const std::function<void()>& waiting = {}) const;

  // How long append() waits for another node's lock.
  void set_lock_wait_ms(int ms) { lock_wait_ms_ = ms; }
  int lock_wait_ms() const { return lock_wait_ms_; }

 private:
  friend class AppendingFile;
  // The resolved path, or error 64 for a name no file can have.
  std::string path_for(std::string_view name) const;
  // The name as written (see PathResolver::as_written), or error 64 the same way.
  std::string written_path_for(std::string_view name) const;
  // Opens `path`, the name as written, and when nothing is there the
  // resolved path, which `path` becomes: a file found as written costs no
  // lookup.
  int open_found(std::string_view name, std::string& path, int flags, mode_t mode) const;
  [[noreturn]] void fail(int err, const char* operation, std::string_view name,
                         const std::string& path) const;
  // Never waits: a FIFO or device is refused after the open, not waited
  // on (writes allow character devices).
  int open_or_throw(std::string_view name, std::string& path, int flags, const char* operation) const;
  // The file a chain of symbolic links ends at (`path` itself when none).
  std::string link_target(std::string_view name, const std::string& path) const;
  // Opens for writing; with Links::kRefuse only a plain file of one name.
  int open_for_write(std::string_view name, std::string& path, int flags, Links links) const;

  // Opens `path` with O_CREAT as a new private file: made by this call
  // (then set to its mode exactly) or found made by another meanwhile.
  int create_private(const std::string& path, int flags) const;
  // The mode a new file at `path` is made with: private ones by the rule
  // of private_files.h, others 0666 for the umask to narrow.
  mode_t new_file_mode(const std::string& path) const;
  // A file this call made with `mode` gets it exactly, past the umask.
  void set_new_mode(int fd, mode_t mode) const;

  PathResolver resolver_;
  FileSystem* fs_;
  int lock_wait_ms_ = 5000;
  NewFiles new_files_ = NewFiles::kShared;
};

}  // namespace yakka
