// The host calls of file_system.h on POSIX.
#include "pc/host/file_system.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace pc::host {

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

int ProcessId() { return static_cast<int>(getpid()); }

void IgnoreErrorSignals() {
  // With these ignored, a write to a closed pipe fails with EPIPE, and one past the file size
  // limit with EFBIG, instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void UtcTime(time_t seconds, std::tm* tm) { gmtime_r(&seconds, tm); }
void LocalTime(time_t seconds, std::tm* tm) { localtime_r(&seconds, tm); }
time_t SecondsOfUtc(std::tm* tm) { return timegm(tm); }

// "/usr" gives 1; "usr" and an empty path give 0.
size_t RootLength(std::string_view path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

std::string CurrentDirectory() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
}

int LinkStat(const std::string& path, struct stat* st) { return lstat(path.c_str(), st); }
bool IsSymbolicLink(const struct stat& st) { return S_ISLNK(st.st_mode); }

bool RealPath(const std::string& path, std::string* real) {
  // Given a null buffer, realpath allocates the result, which is ours to free.
  char* found = realpath(path.c_str(), nullptr);
  if (!found) return false;
  *real = found;
  free(found);
  return true;
}

int WriteAccessError(const std::string& path) {
  // AT_EACCESS tests the effective user and group, where plain access() would test the real ones.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

bool OnReadOnlyVolume(int fd) {
  struct statvfs vfs;
  return fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
}

int OpenFileNoWait(const std::string& path, int flags) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a partner; it is cleared afterwards
  // so that later reads and writes block as usual.
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenToRead(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

void KeepOwnerAndMode(int fd, const struct stat& old) {
  // The mask drops the file type: 0100644 becomes 0644.
  fchmod(fd, old.st_mode & 07777);
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // not ours to give away; the copy stays with the saving user
    }
  }
}

int PreciseFileError(int error) { return error; }

int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

}  // namespace pc::host
