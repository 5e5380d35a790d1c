// The host calls of file_system.h on Windows (the C run-time of mingw-w64
// does the rest of the file services, in binary mode).
#include "pc/host/file_system.h"

#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "pc/host/win32/text.h"

namespace pc::host {

std::string ExecutablePath() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return std::string();
  return SlashPath(NarrowText(std::wstring(buffer, n)));
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

// Windows sends no such signals: a closed pipe and a full disk are errors.
void IgnoreErrorSignals() {}

void UtcTime(time_t seconds, std::tm* tm) { gmtime_s(tm, &seconds); }
void LocalTime(time_t seconds, std::tm* tm) { localtime_s(tm, &seconds); }
time_t SecondsOfUtc(std::tm* tm) { return _mkgmtime(tm); }

size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0])))
    return path.size() >= 3 && (path[2] == '/' || path[2] == '\\') ? 3 : 2;
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return 1;
  return 0;
}

std::string CurrentDirectory() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(sizeof buffer / sizeof buffer[0], buffer);
  if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return "C:/";
  std::string path = SlashPath(NarrowText(std::wstring(buffer, n)));
  if (path.size() > 3 && path.back() == '/') path.pop_back();
  return path;
}

// Links and junctions are left to the system to follow.
int LinkStat(const std::string& path, struct stat* st) { return stat(path.c_str(), st); }
bool IsSymbolicLink(const struct stat&) { return false; }
bool RealPath(const std::string&, std::string*) { return false; }

int WriteAccessError(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // the open says what is wrong
  return (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? EACCES : 0;
}

bool OnReadOnlyVolume(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD flags = 0;
  return handle != INVALID_HANDLE_VALUE &&
         GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME);
}

// The C run-time refuses to open a folder as access denied; the callers
// tell a folder from a file they may not read by EISDIR, as on POSIX.
static int OpenFile(const std::string& path, int flags) {
  std::wstring wide = WideText(path);
  int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0 && errno == EACCES) {
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  }
  return fd;
}

int OpenFileNoWait(const std::string& path, int flags) { return OpenFile(path, flags); }

int OpenToRead(const std::string& path) { return OpenFile(path, _O_RDONLY); }

// A new file gets the default security of its folder; only the read-only
// attribute is a mode, and a read-only file is never replaced.
void KeepOwnerAndMode(int, const struct stat&) {}

// Only what the C run-time folds is refined: a system call made without it
// (the atomic saves' own) leaves _doserrno as an earlier failure set it.
int PreciseFileError(int error) {
  if (error != EACCES && error != EINVAL) return error;
  switch (_doserrno) {
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT: return ENODEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    // A file another program has open: access denied, as DOS's file
    // sharing says, not a folder we may not write into.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    default: return error;
  }
}

int MakeDirectory(const std::string& path) { return _wmkdir(WideText(path).c_str()) == 0 ? 0 : errno; }

}  // namespace pc::host
