#include "pc/host/atomic_file.h"
#include "pc/host/open_temporaries.h"
#include "pc/host/temporary_name.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace pc::host {

static std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static void SyncDirectory(const std::string& dir) {
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems cannot; the rename itself has been done
  close(fd);
}

int CreateTemporary(const std::string& dir, const std::string& leaf, std::string* path, int* fd) {
  std::string prefix = TemporaryPrefix(dir, leaf, static_cast<long>(getpid()));
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    *path = NextTemporaryPath(prefix);
    // O_EXCL: a temporary left by a killed save, or one of a save running
    // in another process, is never reused.
    *fd = open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (*fd >= 0) {
      flock(*fd, LOCK_EX | LOCK_NB);  // where locks are not supported, the age rule still holds
      RememberTemporary(*fd, *path);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int SyncTemporary(int fd) { return fsync(fd) == 0 ? 0 : errno; }

// The temporary stays open (and locked) until it has its new name, so no
// clean-up elsewhere can take it for a stale one in between.
int ReplaceWithTemporary(int fd, const std::string& tempPath, const std::string& target) {
  if (rename(tempPath.c_str(), target.c_str()) != 0) {
    int error = errno;
    DiscardTemporary(fd, tempPath);
    return error;
  }
  ForgetTemporary(fd);
  close(fd);
  SyncDirectory(DirectoryOf(target));
  return 0;
}

void DiscardTemporary(int fd, const std::string& tempPath) {
  unlink(tempPath.c_str());
  ForgetTemporary(fd);
  if (fd >= 0) close(fd);
}

void DiscardUnfinishedTemporaries() {
  for (const OpenTemporary& t : TakeOpenTemporaries()) {
    unlink(t.path.c_str());
    close(t.fd);
  }
}

static bool ProcessGone(long pid) { return kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

bool RemoveStaleTemporary(const std::string& path, std::string_view name) {
  std::string leaf;
  long pid = 0;
  if (!SplitTemporaryName(name, &leaf, &pid)) return false;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool removed = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    bool old = time(nullptr) - st.st_mtime > kStaleTemporarySeconds;
    if (ProcessGone(pid) || old) removed = unlink(path.c_str()) == 0;
  }
  close(fd);
  return removed;
}

// A rename that refuses to replace is the direct way; a file system that
// has no such rename still makes hard links, and a link refuses an existing
// name too. Either way the name appears with the whole file behind it.
int PublishTemporaryAsNew(int fd, const std::string& tempPath, const std::string& target) {
  bool renamed = renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  if (!renamed) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    if (link(tempPath.c_str(), target.c_str()) != 0) return errno;
    unlink(tempPath.c_str());
  }
  ForgetTemporary(fd);
  close(fd);
  SyncDirectory(DirectoryOf(target));
  return 0;
}

int MakeDirectoryIfMissing(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  struct stat st;
  if (error == EEXIST) return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  return error;
}

static int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  size_t put = 0;
  while (put < size) {
    ssize_t n = write(fd, p + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    put += size_t(n);
  }
  return 0;
}

// A device or a pipe given as the file (/dev/stdout, a FIFO, a printer
// port) takes the bytes where it is: a temporary renamed over it would put
// a plain file in the device's place. A pipe nobody reads fails at once.
static int WriteIntoDevice(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = WriteAll(fd, data, size);
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int SaveFileAtomically(const std::string& path, const void* data, size_t size) {
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return WriteIntoDevice(path, data, size);
  // A link stays a link: the file it names is the one saved.
  std::string target = path;
  struct stat entry;
  if (exists && lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      free(resolved);
    }
  }
  std::string dir = DirectoryOf(target);
  std::string tempPath;
  int fd = -1;
  if (int error = CreateTemporary(dir, target.substr(dir.size()), &tempPath, &fd)) return error;
  int error = WriteAll(fd, data, size);
  if (error == 0) error = SyncTemporary(fd);
  if (error) {
    DiscardTemporary(fd, tempPath);
    return error;
  }
  return ReplaceWithTemporary(fd, tempPath, target);
}

}  // namespace pc::host
