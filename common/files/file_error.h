// Failures of file operations carry the error numbers of the door's run-time
// error handler. errno becomes such a number in one place.
#pragma once

#include <stdexcept>
#include <string>

namespace yakka {

// Error numbers of the run-time error handler.
namespace error_number {
constexpr int kArgumentOutOfRange = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kBadFileName = 52;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIo = 57;
constexpr int kDiskFull = 61;
constexpr int kPastEndOfFile = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileNameChars = 64;
constexpr int kTooManyFiles = 67;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
}  // namespace error_number

class FileError : public std::runtime_error {
 public:
  FileError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// ENOENT gives 53, or 76 when `directory_missing`; see the table in the .cc.
int ErrorNumberForErrno(int err, bool directory_missing = false);

// Throws the FileError for errno `err` on `path` ("open /x: No such file").
[[noreturn]] void ThrowFileError(int err, const std::string& operation, const std::string& path,
                                 bool directory_missing = false);

}  // namespace yakka
