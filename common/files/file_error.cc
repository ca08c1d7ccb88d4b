#include "common/files/file_error.h"

#include <cerrno>
#include <cstring>

namespace yakka {

int ErrorNumberForErrno(int err, bool directory_missing) {
  using namespace error_number;
  switch (err) {
    case ENOENT:
      return directory_missing ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    // Past the file-size limit (SIGXFSZ ignored): the disk is full for us.
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // A link where a file made afresh must be.
    case ELOOP:
      return kPathFileAccess;
    // A lock held by another program; EWOULDBLOCK is EAGAIN on Linux.
    case EBUSY:
    case EAGAIN:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
      return kBadFileNameChars;
    case ENOMEM:
      return kOutOfMemory;
    case EIO:
    default:
      return kDeviceIo;
  }
}

void ThrowFileError(int err, const std::string& operation, const std::string& path,
                    bool directory_missing) {
  throw FileError(ErrorNumberForErrno(err, directory_missing),
                  operation + " " + path + ": " + std::strerror(err));
}

}  // namespace yakka
