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
  } cases[] = {
      {ERROR_WRITE_PROTECT, EACCES, pc::kIoWriteProtected},
      {ERROR_NOT_READY, EACCES, pc::kIoDriveNotReady},
      {ERROR_DISK_FULL, EINVAL, pc::kIoDiskFull},
      {ERROR_HANDLE_DISK_FULL, EACCES, pc::kIoDiskFull},
      {ERROR_ACCESS_DENIED, EACCES, pc::kIoAccessDenied},
      {ERROR_FILE_NOT_FOUND, ENOENT, pc::kIoFileNotFound},
  };
  for (const Case& c : cases) {
    _doserrno = c.systemError;
    EXPECT_EQ(pc::HostErrorResult(c.crtError, false), c.ioResult) << "system error " << c.systemError;
  }
}

}  // namespace
