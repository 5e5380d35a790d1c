#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "pc/dos_files.h"
#include "pc/host/file_system.h"

namespace {

// The C run-time reports a write-protected floppy, a drive without a disk
// and a full disk as EACCES (or EINVAL); the DOS programs tell the user
// which it is by the I/O result.
TEST(Win32FileErrorsTest, TheSystemsCodeDecidesTheIoResult) {
  struct Case {
    unsigned long systemError;
    int crtError;
    int ioResult;
    bool creating = false;
  } cases[] = {
      {ERROR_WRITE_PROTECT, EACCES, pc::kIoWriteProtected},
      {ERROR_NOT_READY, EACCES, pc::kIoDriveNotReady},
      {ERROR_DISK_FULL, EINVAL, pc::kIoDiskFull},
      {ERROR_HANDLE_DISK_FULL, EACCES, pc::kIoDiskFull},
      {ERROR_ACCESS_DENIED, EACCES, pc::kIoAccessDenied},
      {ERROR_FILE_NOT_FOUND, ENOENT, pc::kIoFileNotFound},
      // Another program has the file open: access denied even where a
      // folder we may not write into would be write-protected.
      {ERROR_SHARING_VIOLATION, EACCES, pc::kIoAccessDenied, true},
      {ERROR_LOCK_VIOLATION, EACCES, pc::kIoAccessDenied, true},
      // A code an earlier failure left does not decide a later one's.
      {ERROR_WRITE_PROTECT, ENOTDIR, pc::kIoPathNotFound},
      {ERROR_DISK_FULL, ENOENT, pc::kIoFileNotFound},
  };
  for (const Case& c : cases) {
    _doserrno = c.systemError;
    EXPECT_EQ(pc::HostErrorResult(c.crtError, c.creating), c.ioResult) << "system error " << c.systemError;
  }
}

}  // namespace
