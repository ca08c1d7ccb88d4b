/*
 * Checks the mapping from errno to error number, and the number and text that a thrown FileError
 * carries.
 */
#include "common/files/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace yakka {
namespace {

// 0, -1, 99999 and EINVAL have no case of their own and show the default, 57. The ENOSPC row with
// directory_missing set shows that a full disk stays 61 whatever the flag says.
TEST(ErrorNumberForErrno, Table) {
  struct Case {
    int err;
    bool directory_missing;
    int number;
  } cases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {ENOSPC, false, 61},
      {EDQUOT, false, 61}, {EACCES, false, 75}, {EPERM, false, 75},   {EROFS, false, 75},
      {EISDIR, false, 75}, {EBUSY, false, 70},  {EAGAIN, false, 70},  {EWOULDBLOCK, false, 70},
      {EMFILE, false, 67}, {ENFILE, false, 67}, {EIO, false, 57},     {ENAMETOOLONG, false, 64},
      {ENOMEM, false, 7},  {EINVAL, false, 57}, {ELOOP, false, 75},   {0, false, 57},
      {-1, false, 57},     {99999, false, 57},  {ENOSPC, true, 61},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberForErrno(c.err, c.directory_missing), c.number) << c.err;
}

TEST(ThrowFileError, NamesOperationPathAndReason) {
  try {
    ThrowFileError(ENOENT, "open", "/srv/bbs/YAKKA.CTL", true);
    FAIL() << "no throw";
  } catch (const FileError& e) {
    // 76 and not 53, because the call passes directory_missing as true.
    EXPECT_EQ(e.number(), 76);
    EXPECT_STREQ(e.what(), "open /srv/bbs/YAKKA.CTL: No such file or directory");
  }
  try {
    ThrowFileError(ENOSPC, "write", "YAKKA.CAP");
  } catch (const FileError& e) {
    EXPECT_EQ(e.number(), 61);
    EXPECT_STREQ(e.what(), "write YAKKA.CAP: No space left on device");
  }
}

}  // namespace
}  // namespace yakka
