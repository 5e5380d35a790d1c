// Atomic saves on Windows. A temporary is opened sharing nothing but
// deletion: that is its lock (no other process can open it while we write)
// and it lets the file be renamed over the target while still open, as on
// POSIX. The rename is MoveFileExW with replace and write-through, so the
// new name is on the disk when it returns.
#include "pc/host/atomic_file.h"
#include "pc/host/open_temporaries.h"
#include "pc/host/temporary_name.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "pc/host/win32/text.h"

namespace pc::host {

// The Windows errors a save meets, as the errno values the callers map.
// The system's code is left where PreciseFileError (file_system.h) reads
// it, as the C run-time leaves its own.
static int ErrnoOf(DWORD error) {
  _doserrno = error;
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST: return ENODEV;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return EIO;
  }
}

int CreateTemporary(const std::string& dir, const std::string& leaf, std::string* path, int* fd) {
  std::string prefix = TemporaryPrefix(dir, leaf, static_cast<long>(GetCurrentProcessId()));
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    *path = NextTemporaryPath(prefix);
    HANDLE handle = CreateFileW(WideText(*path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return ErrnoOf(error);
    }
    *fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDWR);
    if (*fd < 0) {
      CloseHandle(handle);
      DeleteFileW(WideText(*path).c_str());
      return EMFILE;
    }
    RememberTemporary(*fd, *path);
    return 0;
  }
  return EEXIST;
}

int SyncTemporary(int fd) { return _commit(fd) == 0 ? 0 : errno; }

static int MoveTemporary(int fd, const std::string& tempPath, const std::string& target, DWORD flags) {
  if (!MoveFileExW(WideText(tempPath).c_str(), WideText(target).c_str(), flags | MOVEFILE_WRITE_THROUGH))
    return ErrnoOf(GetLastError());
  ForgetTemporary(fd);
  _close(fd);
  return 0;
}

int ReplaceWithTemporary(int fd, const std::string& tempPath, const std::string& target) {
  if (int error = MoveTemporary(fd, tempPath, target, MOVEFILE_REPLACE_EXISTING)) {
    DiscardTemporary(fd, tempPath);
    return error;
  }
  return 0;
}

void DiscardTemporary(int fd, const std::string& tempPath) {
  DeleteFileW(WideText(tempPath).c_str());  // gone when the last handle closes
  ForgetTemporary(fd);
  if (fd >= 0) _close(fd);
}

void DiscardUnfinishedTemporaries() {
  for (const OpenTemporary& t : TakeOpenTemporaries()) {
    DeleteFileW(WideText(t.path).c_str());
    _close(t.fd);
  }
}

static bool ProcessGone(long pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// A writer still at work holds the file shared for nothing but deletion,
// so this open fails while it does.
bool RemoveStaleTemporary(const std::string& path, std::string_view name) {
  std::string leaf;
  long pid = 0;
  if (!SplitTemporaryName(name, &leaf, &pid)) return false;
  std::wstring wide = WideText(path);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME written{};
  bool removed = false;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileTime(handle, nullptr, nullptr, &written)) {
    ULARGE_INTEGER t{};
    t.LowPart = written.dwLowDateTime;
    t.HighPart = written.dwHighDateTime;
    time_t writtenAt = static_cast<time_t>(t.QuadPart / 10000000ull - 11644473600ull);
    bool old = time(nullptr) - writtenAt > kStaleTemporarySeconds;
    if (ProcessGone(pid) || old) removed = DeleteFileW(wide.c_str()) != 0;
  }
  CloseHandle(handle);
  return removed;
}

int PublishTemporaryAsNew(int fd, const std::string& tempPath, const std::string& target) {
  return MoveTemporary(fd, tempPath, target, 0);
}

int SaveFileAtomically(const std::string& path, const void* data, size_t size) {
  // The temporary goes beside the file: the name ends after the last
  // separator, either one, or after a drive ("C:NAME").
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') slash = 1;
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tempPath;
  int fd = -1;
  if (int error = CreateTemporary(dir, leaf, &tempPath, &fd)) return error;
  const char* bytes = static_cast<const char*>(data);
  size_t put = 0;
  while (put < size) {
    int n = _write(fd, bytes + put, static_cast<unsigned>(std::min<size_t>(size - put, 1u << 20)));
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      DiscardTemporary(fd, tempPath);
      return error;
    }
    put += static_cast<size_t>(n);
  }
  if (int error = SyncTemporary(fd)) {
    DiscardTemporary(fd, tempPath);
    return error;
  }
  return ReplaceWithTemporary(fd, tempPath, path);
}

int MakeDirectoryIfMissing(const std::string& path) {
  if (_wmkdir(WideText(path).c_str()) == 0) return 0;
  int error = errno;
  struct _stat st;
  if (error == EEXIST) return _wstat(WideText(path).c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) ? 0 : ENOTDIR;
  return error;
}

}  // namespace pc::host
