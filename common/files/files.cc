#include "common/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

#include "common/clock.h"
#include "common/files/file_error.h"
#include "common/files/private_files.h"

namespace yakka {

namespace {

constexpr size_t kChunk = 64 * 1024;
// Links followed before a name counts as a loop, as the kernel counts.
constexpr int kMaxLinks = 40;

// Closes on every way out of an operation.
class Fd {
 public:
  // Takes ownership of fd. The -1 of a failed open is allowed, and the destructor leaves it alone.
  Fd(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) fs_.close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over; the Fd no longer closes it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, so a failing close (a late write error on NFS) is seen.
  int close() {
    // fd_ is cleared even when the close fails: Linux has freed the number by then, and a second
    // close could hit a descriptor opened since.
    int rc = fs_.close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  FileSystem& fs_;
  int fd_;
};

// 0 or the errno of the failure. A write that makes no progress is a full disk.
int WriteFully(FileSystem& fs, int fd, std::string_view bytes, int64_t offset = -1) {
  size_t done = 0;
  while (done < bytes.size()) {
    // One call may take only part of the bytes, so each round goes on from done. With 10 bytes at
    // offset 100, a pwrite that takes 4 is followed by one of 6 bytes at 104. A negative offset
    // means the file position.
    ssize_t n = offset < 0 ? fs.write(fd, bytes.data() + done, bytes.size() - done)
                           : fs.pwrite(fd, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Reads up to `size` bytes (from `offset`, or the file position when
// negative) in chunks, so a huge request never allocates more than the file has.
int ReadUpTo(FileSystem& fs, int fd, size_t size, int64_t offset, std::string& out) {
  char chunk[kChunk];
  while (out.size() < size) {
    // size counts what out already holds, so a caller can extend a string by passing its present
    // length plus the bytes wanted. With an offset, out has to start empty, as its length is added
    // to the offset.
    size_t want = size - out.size() < kChunk ? size - out.size() : kChunk;
    ssize_t n = offset < 0 ? fs.read(fd, chunk, want)
                           : fs.pread(fd, chunk, want, static_cast<off_t>(offset + static_cast<int64_t>(out.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return 0;
}

// An exclusive lock, waiting up to `wait_ms` for another node to finish.
int LockExclusive(FileSystem& fs, int fd, int wait_ms, const std::function<void()>& waiting = {}) {
  int64_t deadline = MonotonicMs() + wait_ms;
  for (;;) {
    // The lock is tried before the clock is read, so a wait_ms of 0 still makes one attempt. At
    // the deadline EWOULDBLOCK is returned, which becomes error 70.
    if (fs.flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || MonotonicMs() >= deadline) return errno;
    if (waiting) {
      // The callback takes the place of the 10 ms sleep, so it has to pause by itself or this loop
      // spins.
      waiting();
    } else {
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

// Adds to lines without clearing it. "a\r\nb\rc" gives a, b and c; "a\n\nb" has an empty line in
// the middle; a line end at the very end adds no empty line.
void SplitLines(std::string_view text, std::vector<std::string>& lines) {
  size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
}

}  // namespace

FileLock::~FileLock() {
  // Closing the only descriptor of this open releases the lock.
  fs_->close(fd_);
}

// Resolves the name at once, while written_path_for leaves that until the path as written is not
// found. The NUL test is needed because c_str() hands the system a text that stops at the first
// NUL: "A\0B" would reach the file A.
std::string Files::path_for(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) {
    throw FileError(error_number::kBadFileNameChars, "open: bad file name");
  }
  return resolver_.resolve(name);
}

std::string Files::written_path_for(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) {
    throw FileError(error_number::kBadFileNameChars, "open: bad file name");
  }
  return resolver_.as_written(name);
}

int Files::open_found(std::string_view name, std::string& path, int flags, mode_t mode) const {
  const auto open_retrying = [&](int with) {
    int fd;
    do fd = fs_->open(path.c_str(), with, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  };
  // A file to be created is looked up before it is made, so that it takes
  // the place of one of another case rather than sitting beside it.
  const int fd = open_retrying(flags & ~O_CREAT);
  if (fd >= 0 || errno != ENOENT) return fd;
  std::string resolved = resolver_.resolve(name);
  if (resolved == path && (flags & O_CREAT) == 0) {
    errno = ENOENT;
    return -1;
  }
  path = std::move(resolved);
  if ((flags & O_CREAT) && new_files_ == NewFiles::kPrivate) return create_private(path, flags);
  return open_retrying(flags);
}

int Files::create_private(const std::string& path, int flags) const {
  const mode_t mode = PrivateFileMode(DirectoryOf(path));
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd;
    do fd = fs_->open(path.c_str(), flags | O_EXCL, mode);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      set_new_mode(fd, mode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    // Another node made it first: it is then theirs as it is.
    do fd = fs_->open(path.c_str(), flags & ~(O_CREAT | O_EXCL), 0);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) return fd;
    // Neither there nor free: a link to a file still to be made (a log the
    // sysop put elsewhere). The file it leads to is made with the mode,
    // under whatever the umask leaves of it.
    struct stat st;
    if ((flags & O_NOFOLLOW) == 0 && fs_->lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      do fd = fs_->open(path.c_str(), flags & ~O_EXCL, mode);
      while (fd < 0 && errno == EINTR);
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

mode_t Files::new_file_mode(const std::string& path) const {
  return new_files_ == NewFiles::kPrivate ? PrivateFileMode(DirectoryOf(path)) : 0666;
}

void Files::set_new_mode(int fd, mode_t mode) const {
  if (new_files_ != NewFiles::kPrivate) return;
  // The umask can only have taken bits away; the group's come back. A file
  // system without modes keeps what the open gave, never more.
  fs_->fchmod(fd, mode);
}

// Always throws. Only ENOENT asks the resolver about the directory, which decides between 53 and
// 76.
void Files::fail(int err, const char* operation, std::string_view name, const std::string& path) const {
  ThrowFileError(err, operation, path, err == ENOENT && resolver_.directory_missing(name));
}

int Files::open_or_throw(std::string_view name, std::string& path, int flags, const char* operation) const {
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it
  // does nothing to a regular file.
  const int raw = open_found(name, path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  // ENXIO: a FIFO opened for writing with nobody reading it.
  const auto not_a_file = [&] {
    throw FileError(error_number::kPathFileAccess, std::string(operation) + " " + path + ": not a regular file");
  };
  if (raw < 0 && errno == ENXIO) not_a_file();
  if (raw < 0) fail(errno, operation, name, path);
  Fd fd(*fs_, raw);
  struct stat st;
  if (fs_->fstat(fd.get(), &st) != 0) fail(errno, "stat", name, path);
  // A write may go to a character device such as /dev/null; a read may not.
  const bool device_ok = (flags & O_ACCMODE) != O_RDONLY && S_ISCHR(st.st_mode);
  if (!S_ISREG(st.st_mode) && !device_ok) not_a_file();
  return fd.release();
}

// With kFollow the flags go on as they are, O_TRUNC included. Otherwise the file has to be a
// regular one with a single name: no symbolic link, device or second hard link.
int Files::open_for_write(std::string_view name, std::string& path, int flags, Links links) const {
  if (links == Links::kFollow) return open_or_throw(name, path, flags, "open");
  // O_NOFOLLOW refuses a link at the name; O_NONBLOCK keeps a FIFO from
  // holding the open. Truncating waits until the file is known to be plain.
  const bool truncate = (flags & O_TRUNC) != 0;
  Fd fd(*fs_, open_or_throw(name, path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK, "open"));
  struct stat st;
  if (fs_->fstat(fd.get(), &st) != 0) fail(errno, "open", name, path);
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
    throw FileError(error_number::kPathFileAccess, "open " + path + ": not a plain file of its own");
  }
  // Cuts through the open descriptor, so this is the very file that fstat described, whatever the
  // name means by now.
  if (truncate && fs_->ftruncate(fd.get(), 0) != 0) fail(errno, "truncate", name, path);
  return fd.release();
}

// Gives false for a name with a NUL, where other operations throw, and for a directory. A failed
// open leaves -1 in the Fd, so get() is tested before fstat.
bool Files::exists(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) return false;
  std::string path = resolver_.as_written(name);
  Fd fd(*fs_, open_found(name, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0));
  struct stat st;
  return fd.get() >= 0 && fs_->fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// nullopt means that the file is missing from a directory that exists; a missing directory is an
// error. Nothing is opened, so the file need not be readable.
std::optional<int64_t> Files::size(std::string_view name) const {
  std::string path = written_path_for(name);
  struct stat st;
  int rc = fs_->stat(path.c_str(), &st);
  if (rc != 0 && errno == ENOENT) {
    // Not there as written: perhaps in another case.
    if (std::string resolved = resolver_.resolve(name); resolved != path) {
      path = std::move(resolved);
      rc = fs_->stat(path.c_str(), &st);
    } else {
      errno = ENOENT;
    }
  }
  if (rc != 0) {
    if (errno == ENOENT && !resolver_.directory_missing(name)) return std::nullopt;
    fail(errno, "size", name, path);
  }
  return static_cast<int64_t>(st.st_size);
}

void Files::truncate(std::string_view name, int64_t length) const {
  std::string path = written_path_for(name);
  if (length < 0) throw FileError(error_number::kBadRecordNumber, "truncate " + path + ": bad length");
  Fd fd(*fs_, open_or_throw(name, path, O_WRONLY, "open"));
  // A length past the end makes the file longer, with zero bytes in the gap.
  if (fs_->ftruncate(fd.get(), static_cast<off_t>(length)) != 0) fail(errno, "truncate", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
}

std::string Files::read_all(std::string_view name) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_or_throw(name, path, O_RDONLY, "open"));
  std::string bytes;
  try {
    if (int err = ReadUpTo(*fs_, fd.get(), SIZE_MAX, -1, bytes)) fail(err, "read", name, path);
  } catch (const std::bad_alloc&) {
    ThrowFileError(ENOMEM, "read", path);
  }
  return bytes;
}

std::vector<std::string> Files::read_lines(std::string_view name) const {
  std::vector<std::string> lines;
  SplitLines(read_all(name), lines);
  return lines;
}

// Splits as SplitLines does, but holds one chunk and one line at a time, so a long file needs
// little memory. Bytes past max_line are dropped: with 3, "abcdef" arrives as abc. The view given
// to line holds only during that call, since current is reused.
void Files::for_each_line(std::string_view name, size_t max_line,
                          const std::function<void(std::string_view)>& line) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_or_throw(name, path, O_RDONLY, "open"));
  std::string current;
  bool after_cr = false;  // an LF right after a CR ends no second line
  char chunk[kChunk];
  for (;;) {
    ssize_t n = fs_->read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, "read", name, path);
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c == '\x1a') {
        if (!current.empty()) line(current);
        return;
      }
      const bool lf_of_crlf = after_cr && c == '\n';
      // Kept across reads, so a CR that ends one chunk and the LF that starts the next still make
      // one line end.
      after_cr = c == '\r';
      if (lf_of_crlf) continue;
      if (c == '\r' || c == '\n') {
        line(current);
        current.clear();
      } else if (current.size() < max_line) {
        current += c;
      }
    }
  }
  if (!current.empty()) line(current);
}

// Reads blocks of up to 4096 bytes until it has seen enough line ends or max_bytes, then lets
// SplitLines cut the text. When max_bytes falls inside a line, the part read comes back as the
// last line.
std::vector<std::string> Files::read_first_lines(std::string_view name, size_t count,
                                                size_t max_bytes) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_or_throw(name, path, O_RDONLY, "open"));
  std::string bytes;
  size_t line_ends = 0;
  char previous = 0;
  while (line_ends < count && bytes.size() < max_bytes) {
    const size_t scanned = bytes.size();
    const size_t want = std::min(max_bytes - bytes.size(), size_t{4096});
    if (int err = ReadUpTo(*fs_, fd.get(), scanned + want, -1, bytes)) fail(err, "read", name, path);
    if (bytes.size() == scanned) break;  // the end of the file
    for (size_t i = scanned; i < bytes.size() && line_ends < count; ++i) {
      const char c = bytes[i];
      if (c == '\x1a') {
        line_ends = count;  // the text ends here
      } else if (c == '\n' ? previous != '\r' : c == '\r') {
        ++line_ends;
      }
      previous = c;
    }
  }
  std::vector<std::string> lines;
  SplitLines(bytes, lines);
  if (lines.size() > count) lines.resize(count);
  return lines;
}

std::string Files::read_at(std::string_view name, int64_t offset, size_t size) const {
  std::string path = written_path_for(name);
  if (offset < 0) throw FileError(error_number::kBadRecordNumber, "read " + path + ": bad record position");
  Fd fd(*fs_, open_or_throw(name, path, O_RDONLY, "open"));
  std::string bytes;
  if (int err = ReadUpTo(*fs_, fd.get(), size, offset, bytes)) fail(err, "read", name, path);
  return bytes;
}

void Files::write_at(std::string_view name, int64_t offset, std::string_view bytes, Links links) const {
  std::string path = written_path_for(name);
  // Refused here because WriteFully would take a negative offset to mean the file position.
  if (offset < 0) throw FileError(error_number::kBadRecordNumber, "write " + path + ": bad record position");
  Fd fd(*fs_, open_for_write(name, path, O_WRONLY, links));
  if (int err = WriteFully(*fs_, fd.get(), bytes, offset)) fail(err, "write", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
}

void Files::append(std::string_view name, std::string_view bytes, Links links) const {
  std::string path = written_path_for(name);
  // O_APPEND puts the bytes at the end as it is when they are written, even if the file grew
  // between the open and the lock.
  Fd fd(*fs_, open_for_write(name, path, O_WRONLY | O_CREAT | O_APPEND, links));
  // The lock is held until the descriptor closes, after the whole write.
  if (int err = LockExclusive(*fs_, fd.get(), lock_wait_ms_)) fail(err, "lock", name, path);
  if (int err = WriteFully(*fs_, fd.get(), bytes)) fail(err, "write", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
}

AppendingFile::AppendingFile(const Files& files, std::string name) : files_(files), name_(std::move(name)) {}

AppendingFile::~AppendingFile() {
  try {
    flush();
  } catch (const std::exception&) {
    // The failure was the caller's to see at an earlier flush; at the end
    // nobody is left to tell.
  }
  if (fd_ >= 0) files_.fs_->close(fd_);
}

void AppendingFile::open() {
  if (fd_ >= 0) return;
  path_ = files_.path_for(name_);
  fd_ = files_.open_for_write(name_, path_, O_WRONLY | O_CREAT | O_APPEND, Files::Links::kFollow);
}

bool AppendingFile::still_named() const {
  FileSystem& fs = *files_.fs_;
  struct stat open_file;
  struct stat named;
  if (fs.fstat(fd_, &open_file) != 0 || open_file.st_nlink == 0) return false;
  if (fs.stat(path_.c_str(), &named) != 0) return false;
  return named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

// Bytes stay in memory until kBufferSize is reached, so readers of the file see them only after a
// flush, and an error may come up in a later call.
void AppendingFile::append(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kBufferSize) flush();
}

void AppendingFile::flush() {
  if (pending_.empty()) return;
  FileSystem& fs = *files_.fs_;
  if (fd_ >= 0 && !still_named()) {
    // Moved, removed or replaced since the last line: the next goes to the name.
    fs.close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) open();
  if (int err = LockExclusive(fs, fd_, files_.lock_wait_ms_)) files_.fail(err, "lock", name_, path_);
  const int err = WriteFully(fs, fd_, pending_);
  fs.flock(fd_, LOCK_UN);
  // What failed is given up, as a failed append gives its bytes up.
  pending_.clear();
  if (err) files_.fail(err, "write", name_, path_);
}

// Writes line_end first when the file does not end in one, so the new line never joins an
// unfinished one. For a file "a", line "b" and CR LF it writes "\r\nb\r\n"; for a file "a\n" only
// "b\r\n".
void Files::append_line(std::string_view name, std::string_view line, std::string_view line_end) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_or_throw(name, path, O_RDWR | O_CREAT | O_APPEND, "open"));
  if (int err = LockExclusive(*fs_, fd.get(), lock_wait_ms_)) fail(err, "lock", name, path);
  std::string bytes;
  struct stat st;
  // Size and last byte are read under the lock; earlier, another node could still append after the
  // look.
  if (fs_->fstat(fd.get(), &st) != 0) fail(errno, "stat", name, path);
  if (st.st_size > 0) {
    char last = '\n';
    ssize_t n;
    do n = fs_->pread(fd.get(), &last, 1, st.st_size - 1);
    while (n < 0 && errno == EINTR);
    if (n < 0) fail(errno, "read", name, path);
    if (last != '\n' && last != '\r') bytes = line_end;
  }
  bytes.append(line);
  bytes.append(line_end);
  if (int err = WriteFully(*fs_, fd.get(), bytes)) fail(err, "write", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
}

// The old content is gone before the first write, so a failure leaves the file cut short; replace
// keeps the old file in that case.
void Files::write_all(std::string_view name, std::string_view bytes, Links links) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_for_write(name, path, O_WRONLY | O_CREAT | O_TRUNC, links));
  if (int err = WriteFully(*fs_, fd.get(), bytes)) fail(err, "write", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
}

std::unique_ptr<FileLock> Files::lock(std::string_view name, int wait_ms,
                                      const std::function<void()>& waiting) const {
  std::string path = written_path_for(name);
  Fd fd(*fs_, open_or_throw(name, path, O_RDWR | O_CREAT, "open"));
  if (int err = LockExclusive(*fs_, fd.get(), wait_ms, waiting)) fail(err, "lock", name, path);
  // The FileLock now owns the descriptor; without release, the Fd would close it on return and end
  // the lock.
  return std::make_unique<FileLock>(*fs_, fd.release());
}

// Follows a chain of symbolic links to the path at its end, which need not exist. Without it, the
// rename in replace would put a file in place of the link.
std::string Files::link_target(std::string_view name, const std::string& path) const {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (fs_->lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    // Tested only once another link is found, so a chain of 40 passes and the 41st fails.
    if (links == kMaxLinks) fail(ELOOP, "replace", name, path);
    char target[4096];
    ssize_t n = fs_->readlink(at.c_str(), target, sizeof target);
    if (n < 0) fail(errno, "replace", name, path);
    std::string next(target, static_cast<size_t>(n));
    // A relative link is read from the link's own directory.
    size_t slash = at.rfind('/');
    // For /a/b pointing to c, the next path is /a/c.
    if (!next.empty() && next.front() != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    at = next;
  }
}

void Files::replace(std::string_view name, std::string_view bytes, Links links) const {
  static std::atomic<unsigned> counter{0};
  std::string path = links == Links::kFollow ? link_target(name, path_for(name)) : path_for(name);
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  // Created with 0666 so the umask applies as for any new file (or private,
  // see NewFiles); an existing file's mode is carried over.
  std::string temp;
  int raw = -1;
  const mode_t mode = new_file_mode(path);
  for (int attempt = 0; raw < 0; ++attempt) {
    temp = dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
    raw = fs_->open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && !((errno == EEXIST && attempt < 100) || errno == EINTR)) fail(errno, "create", name, path);
  }
  Fd fd(*fs_, raw);
  int err = 0;
  struct stat old;
  if (fs_->stat(path.c_str(), &old) == 0) {
    if (fs_->fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
  } else {
    set_new_mode(fd.get(), mode);
  }
  if (err == 0) err = WriteFully(*fs_, fd.get(), bytes);
  if (err == 0 && fs_->fsync(fd.get()) != 0) err = errno;
  if (int close_err = fd.close(); err == 0) err = close_err;
  if (err == 0 && fs_->rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    fs_->unlink(temp.c_str());
    fail(err, "replace", name, path);
  }
}

bool Files::create_new(std::string_view name, std::string_view bytes) const {
  std::string path = path_for(name);
  int raw;
  const mode_t mode = new_file_mode(path);
  do raw = fs_->open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  while (raw < 0 && errno == EINTR);
  if (raw < 0 && errno == EEXIST) return false;
  if (raw < 0) fail(errno, "create", name, path);
  Fd fd(*fs_, raw);
  set_new_mode(fd.get(), mode);
  if (int err = WriteFully(*fs_, fd.get(), bytes)) fail(err, "write", name, path);
  if (int err = fd.close()) fail(err, "close", name, path);
  return true;
}

// kTrusted means that the link belongs to the effective user or to the owner of its directory. A
// failed lstat gives kNone, and a directory that stat cannot read gives kForeign.
Files::LinkAt Files::link_at(std::string_view name) const {
  const std::string path = path_for(name);
  struct stat link;
  if (fs_->lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return LinkAt::kNone;
  if (link.st_uid == geteuid()) return LinkAt::kTrusted;
  const size_t slash = path.rfind('/');
  // x gives ".", /x gives "/" and /a/x gives "/a".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat directory;
  if (fs_->stat(dir.c_str(), &directory) == 0 && directory.st_uid == link.st_uid) return LinkAt::kTrusted;
  return LinkAt::kForeign;
}

void Files::remove(std::string_view name) const {
  std::string path = path_for(name);
  // unlink takes away a link itself, not its target. A missing file is an error.
  if (fs_->unlink(path.c_str()) != 0) fail(errno, "remove", name, path);
}

}  // namespace yakka
