/*
 * Gives programs the Pascal run-time library's file procedures on top of host files, with DOS
 * names, result codes and search rules. The procedures on a DosFile wrap Do... functions that
 * return a code; Report keeps the first failure in shared state, and later opens, reads, writes
 * and seeks are skipped until IOResult collects it. The whole-file, directory and search functions
 * return their result directly and leave that state alone. Names become host paths and are matched
 * case-blind. Rewrite fills a temporary file, and only a Close with no failure before it puts that
 * file in the target's place.
 */
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "pc/host/atomic_file.h"
#include "pc/host/file_system.h"

namespace pc {

static struct {
  int ioResult = 0;
  bool fileSizeSignalIgnored = false;
} dos = {};

// ---------------------------------------------------------------------------
// Host errors to I/O result codes

enum class HostOp { open, create, read, write };

// The same host error can mean different things to DOS, so the operation takes part in the choice:
// ENOENT is "path not found" when creating, where the directory must be what is missing, and "file
// not found" otherwise.
static int MapHostError(int error, HostOp op) {
  switch (host::PreciseFileError(error)) {
    case ENOENT: return op == HostOp::create ? kIoPathNotFound : kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kIoPathNotFound;
    // Creating needs the directory: one we may not write into is write-protected
    // as far as the user can do anything about it.
    case EACCES:
    case EPERM: return op == HostOp::create ? kIoWriteProtected : kIoAccessDenied;
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kIoAccessDenied;
    case EMFILE:
    case ENFILE: return kIoTooManyFiles;
    case EROFS: return kIoWriteProtected;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return kIoDiskFull;
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
#ifdef ESTALE
    case ESTALE:
#endif
    case ENOTCONN: return kIoDriveNotReady;
    case EIO: return op == HostOp::read || op == HostOp::open ? kIoReadError : kIoWriteFault;
    default: break;
  }
  // Errors without a case of their own get the general failure of the operation.
  switch (op) {
    case HostOp::read: return kIoReadError;
    case HostOp::open: return kIoAccessDenied;
    default: return kIoWriteFault;
  }
}

static bool IsDiskFull(int error) { return MapHostError(error, HostOp::write) == kIoDiskFull; }

// A file size limit must fail the write (EFBIG), not kill the program.
static void IgnoreFileSizeSignal() {
  if (dos.fileSizeSignalIgnored) return;
  host::IgnoreErrorSignals();
  dos.fileSizeSignalIgnored = true;
}

// ---------------------------------------------------------------------------
// Names

static char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

static std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = Upper(c);
  return upper;
}

static bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

static bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// A DOS name as a host path: '/' separators, and no drive prefix where the
// host has no drives.
static std::string HostForm(std::string_view name) {
#ifndef _WIN32
  // "C:\DATA\X" becomes "/DATA/X", and "C:X" becomes "X", a name in the current directory.
  if (name.size() >= 2 && name[1] == ':' && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z') name.remove_prefix(2);
#endif
  std::string host(name);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// dir is "" (current directory) or ends in '/'.
static const char* DirForHost(const std::string& dir) { return dir.empty() ? "." : dir.c_str(); }

static bool IsDirectory(const std::string& path) {
  // stat follows symbolic links, so a link to a directory counts as a directory.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks in dir for an entry whose name equals name case-blind; with
// wantDirectory only directories count. 0 found, else a host error.
static int FindEntryCaseBlind(const std::string& dir, std::string_view name, bool wantDirectory,
                              std::string* found) {
  // When several entries differ only in case, the first one readdir gives wins; that order is the
  // host's, not alphabetical.
  DIR* d = opendir(DirForHost(dir));
  if (!d) return errno;
  int result = ENOENT;
  while (dirent* entry = readdir(d)) {
    std::string_view entryName = entry->d_name;
    if (!SameDosName(entryName, name)) continue;
    if (wantDirectory && !IsDirectory(dir + std::string(entryName))) continue;
    *found = entryName;
    result = 0;
    break;
  }
  closedir(d);
  return result;
}

// A directory that was removed while we stood in it (or whose device went)
// is the host's form of a missing disk.
static int CheckDirectoryAlive(const std::string& dir) {
  struct stat st;
  if (stat(DirForHost(dir), &st) != 0) return errno == ENOENT ? kIoDriveNotReady : MapHostError(errno, HostOp::open);
  // A process can stay in a directory that has been removed. stat may still succeed there, but the
  // link count has dropped to zero.
  if (st.st_nlink == 0) return kIoDriveNotReady;
  return kIoOk;
}

// Resolves the directory part of a name (host form) case-blind where the
// spelling given does not exist. *dir gets "" or a path ending in '/'.
static int ResolveDirectory(std::string_view part, std::string* dir) {
  dir->clear();
  size_t at = host::RootLength(part);
  // A path with a root starts from it. Any other path depends on the current directory, which is
  // checked before a component is looked up in it.
  if (at > 0) {
    *dir = std::string(part.substr(0, at));
  } else if (int code = CheckDirectoryAlive("")) {
    return code;
  }
  while (at < part.size()) {
    size_t end = part.find('/', at);
    if (end == std::string_view::npos) end = part.size();
    std::string_view component = part.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    std::string candidate = *dir + std::string(component);
    struct stat st;
    // The spelling given is tried first, so the directory is scanned only when that fails. ".." is
    // taken without a look; the check after the loop covers the path it leads to.
    if (component == ".." || (stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      *dir = candidate + "/";
      continue;
    }
    std::string found;
    int error = FindEntryCaseBlind(*dir, component, true, &found);
    if (error == ENOENT || error == ENOTDIR) return kIoPathNotFound;
    if (error != 0) return MapHostError(error, HostOp::open);
    *dir += found + "/";
  }
  // Runs on the finished path, because a directory may have gone while the components were being
  // resolved.
  return CheckDirectoryAlive(*dir);
}

// A DOS name after resolving. With exists false, Path() is where a new file would go.
struct HostName {
  std::string dir;   // "" or ending in '/'
  std::string leaf;  // as the host spells it, or upper case when new
  bool exists = false;
  std::string Path() const { return dir + leaf; }
};

// Resolves a DOS name: the existing file under the name it has (its DOS
// upper-case spelling first, then the spelling given, then any case), or
// the upper-case name for a new one. The leaf may come back empty.
static int ResolveName(std::string_view name, HostName* out) {
  std::string host = HostForm(name);
  size_t slash = host.rfind('/');
  // The directory part keeps its last slash, so "/X" gives "/" and not "", which would mean the
  // current directory. "/DATA/plan.csv" splits into "/DATA/" and "plan.csv".
  std::string_view dirPart = slash == std::string::npos ? std::string_view() : std::string_view(host).substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? host : host.substr(slash + 1);
  *out = HostName{};
  if (int code = ResolveDirectory(dirPart, &out->dir)) return code;
  out->leaf = UpperName(leaf);
  // An empty or wildcard leaf is not looked up and comes back with exists false. DoReset then
  // reports a missing file, while DoRewrite and MkDir make their own checks on the leaf.
  if (leaf.empty() || HasWildcard(leaf)) return kIoOk;
  struct stat st;
  for (const std::string& spelling : {out->leaf, leaf}) {
    if (host::LinkStat(out->dir + spelling, &st) == 0) {
      out->leaf = spelling;
      out->exists = true;
      return kIoOk;
    }
  }
  std::string found;
  // A scan that fails for any reason leaves the upper-case name marked as new; the operation that
  // uses the name then meets the host error itself.
  if (FindEntryCaseBlind(out->dir, leaf, false, &found) == 0) {
    out->leaf = found;
    out->exists = true;
  }
  return kIoOk;
}

// DOS refuses to write or delete a read-only file. Permission bits do not
// bind root, so a file without any write bit counts as read-only too.
static int ReadOnlyTargetCode(const std::string& path, const struct stat& st) {
  int error = host::WriteAccessError(path);
  if (error == EROFS) return kIoWriteProtected;
  if (error == EACCES || error == EPERM) return kIoAccessDenied;
  if ((st.st_mode & 0222) == 0) return kIoAccessDenied;
  return kIoOk;
}

// ---------------------------------------------------------------------------
// Opening, closing, reading and writing

static bool Pending() { return dos.ioResult != kIoOk; }

// The first failure is kept: a later one is often only its consequence and would hide the cause.
static void Report(int code) {
  if (code != kIoOk && !Pending()) dos.ioResult = code;
}

static int CheckOpen(const DosFile& file) {
  if (!file.assigned) return kIoFileNotAssigned;
  if (file.mode == FileMode::closed) return kIoFileNotOpen;
  return kIoOk;
}

// Leaves name, hostPath and assigned alone, so the file can be opened again without another
// Assign. It closes nothing itself: the descriptor and the temporary must be dealt with before
// this call, which forgets both.
static void MarkClosed(DosFile& file) {
  file.fd = -1;
  file.tempPath.clear();
  file.mode = FileMode::closed;
  file.writeError = 0;
}

// Lets the file go without committing anything.
static void Abandon(DosFile& file) {
  if (file.mode == FileMode::closed) return;
  // A non-empty tempPath is what marks a file opened by Rewrite. Its target has not been touched
  // yet, so discarding the temporary leaves the old contents in place.
  if (!file.tempPath.empty()) {
    host::DiscardTemporary(file.fd, file.tempPath);
  } else if (file.fd >= 0) {
    close(file.fd);
  }
  MarkClosed(file);
}

static std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The temporary's rename replaces the target: a fresh check catches a
// target made read-only while we wrote.
static int CommitRewrite(DosFile& file) {
  // Starts from the first write failure of the session, so a file with a gap in it cannot replace
  // a good one, even if later writes succeeded.
  int code = file.writeError;
  if (code == kIoOk) {
    // The data is synced before the rename; otherwise a crash could leave the target's name on
    // contents that never reached the disk.
    if (int error = host::SyncTemporary(file.fd)) code = MapHostError(error, HostOp::write);
  }
  struct stat st;
  // A stat that fails is no error here, since a new file has no target yet.
  if (code == kIoOk && stat(file.hostPath.c_str(), &st) == 0) code = ReadOnlyTargetCode(file.hostPath, st);
  if (code == kIoOk) {
    if (int error = host::ReplaceWithTemporary(file.fd, file.tempPath, file.hostPath)) {
      code = error == EACCES || error == EPERM ? kIoAccessDenied : MapHostError(error, HostOp::write);
    }
  } else {
    host::DiscardTemporary(file.fd, file.tempPath);
  }
  // Neither branch closes the descriptor here: ReplaceWithTemporary and DiscardTemporary are both
  // handed it and must be finished with it by now.
  MarkClosed(file);
  return code;
}

static int DoClose(DosFile& file) {
  if (int code = CheckOpen(file)) return code;
  if (!file.tempPath.empty()) return CommitRewrite(file);
  // A host may report a delayed write error only at close, so the result counts. The file is
  // marked closed either way, because closing the same descriptor number twice could hit another
  // file.
  int code = close(file.fd) == 0 ? kIoOk : MapHostError(errno, HostOp::write);
  MarkClosed(file);
  return code;
}

// What opening and creating share: an assigned name, the file closed
// first if it is open, a usable record size, the name found on the host.
static int PrepareOpen(DosFile& file, unsigned recordSize, HostName* host) {
  if (!file.assigned) return kIoFileNotAssigned;
  if (file.mode != FileMode::closed) {
    // This close may commit an earlier Rewrite. If that fails, its code is returned and the new
    // open is not attempted.
    if (int code = DoClose(file)) return code;
  }
  // Later code divides by the record size, so zero is stopped here. A file that was open has been
  // closed by this point.
  if (recordSize == 0) return kIoInvalidHandle;
  IgnoreFileSizeSignal();
  return ResolveName(file.name, host);
}

// Only a regular file is a DOS file. A FIFO, a socket or a device would
// block a read (or the open itself) where nothing can end the wait, so it
// is refused like a directory; the open does not block either, and the
// check is made again on what was opened, in case the name was swapped.
static bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int OpenRegular(const std::string& path, int flags, int* fd) {
  *fd = host::OpenFileNoWait(path, flags);
  // errno is read straight after the open, before another call can change it.
  if (*fd < 0) return MapHostError(errno, HostOp::open);
  if (!IsRegularFile(*fd)) {
    close(*fd);
    *fd = -1;
    return kIoAccessDenied;
  }
  return kIoOk;
}

static int DoReset(DosFile& file, unsigned recordSize, bool readOnly) {
  HostName host;
  if (int code = PrepareOpen(file, recordSize, &host)) return code;
  if (!host.exists) return kIoFileNotFound;
  std::string path = host.Path();
  struct stat st;
  // Checked before the open, so that special files are refused without being opened at all.
  if (stat(path.c_str(), &st) != 0) return MapHostError(errno, HostOp::open);
  if (!S_ISREG(st.st_mode)) return kIoAccessDenied;
  readOnly = readOnly || ReadOnlyTargetCode(path, st) != kIoOk;
  int fd = -1;
  // Opening for update is tried first, unless the file is known to be read-only. Whatever made
  // that attempt fail, a read-only open follows, and its code is the one the caller gets.
  if (readOnly || OpenRegular(path, O_RDWR, &fd) != kIoOk) {
    readOnly = true;
    if (int code = OpenRegular(path, O_RDONLY, &fd)) return code;
  }
  // The file's fields are set only once nothing can fail any more, so a failed open leaves it
  // closed.
  file.hostPath = path;
  file.tempPath.clear();
  file.fd = fd;
  file.recordSize = recordSize;
  // Input mode is what makes a later DoBlockWrite fail with a code instead of trying the host
  // write.
  file.mode = readOnly ? FileMode::input : FileMode::inOut;
  file.writeError = 0;
  return kIoOk;
}

// Temporaries of saves that were killed: those of this leaf only.
static void RemoveStaleTemporaries(const HostName& host) {
  DIR* d = opendir(DirForHost(host.dir));
  if (!d) return;
  while (dirent* entry = readdir(d)) {
    if (host::IsTemporaryOf(entry->d_name, host.leaf)) host::RemoveStaleTemporary(host.dir + entry->d_name, entry->d_name);
  }
  closedir(d);
}

// Saving over a symbolic link updates the file it points to.
static void FollowLink(HostName* host) {
  struct stat st;
  // A name that does not exist or is no link is left as it is, and so is a link that cannot be
  // resolved.
  if (host::LinkStat(host->Path(), &st) != 0 || !host::IsSymbolicLink(st)) return;
  std::string path;
  if (!host::RealPath(host->Path(), &path)) return;
  host->dir = DirectoryOf(path);
  // dir ends in '/', so the leaf is what follows it: "/a/b.dat" gives "/a/" and "b.dat".
  host->leaf = path.substr(host->dir.size());
}

static int DoRewrite(DosFile& file, unsigned recordSize) {
  HostName host;
  if (int code = PrepareOpen(file, recordSize, &host)) return code;
  if (host.leaf.empty() || HasWildcard(host.leaf)) return kIoPathNotFound;
  // The link is followed before the checks and before the temporary is made, so both concern the
  // real file and the rename does not replace the link.
  FollowLink(&host);
  struct stat old;
  bool replacing = stat(host.Path().c_str(), &old) == 0;
  if (replacing) {
    // A directory, FIFO, socket or device is not replaced by a file (a
    // link to /dev/null would otherwise have the device renamed over).
    if (!S_ISREG(old.st_mode)) return kIoAccessDenied;
    if (int code = ReadOnlyTargetCode(host.Path(), old)) return code;
  }
  // Comes after the checks, so a refused Rewrite removes nothing, and before the new temporary
  // exists.
  RemoveStaleTemporaries(host);
  std::string tempPath;
  int fd = -1;
  if (int error = host::CreateTemporary(host.dir, host.leaf, &tempPath, &fd)) {
    return error == EEXIST ? kIoTooManyFiles : MapHostError(error, HostOp::create);
  }
  // The temporary becomes the file at commit, so it takes over the owner and mode of the one it
  // replaces.
  if (replacing) host::KeepOwnerAndMode(fd, old);
  file.hostPath = host.Path();
  file.tempPath = tempPath;
  file.fd = fd;
  file.recordSize = recordSize;
  file.mode = FileMode::inOut;
  file.writeError = 0;
  return kIoOk;
}

// Reads up to size bytes; *got the bytes read, result a host error or 0.
static int ReadBytes(int fd, uint8_t* p, size_t size, size_t* got) {
  *got = 0;
  // read may return fewer bytes than asked for without being at the end. The loop goes on until
  // the buffer is full, the file ends or a real error comes; a signal (EINTR) only repeats the
  // call.
  while (*got < size) {
    ssize_t n = read(fd, p + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    *got += size_t(n);
  }
  return 0;
}

// Writes size bytes; *put the bytes written, result a host error or 0 (a
// write that makes no progress counts as a full disk).
static int WriteBytes(int fd, const uint8_t* p, size_t size, size_t* put) {
  *put = 0;
  while (*put < size) {
    ssize_t n = write(fd, p + *put, size - *put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this a write that keeps returning 0 would loop for ever.
    if (n == 0) return ENOSPC;
    *put += size_t(n);
  }
  return 0;
}

static int DoBlockRead(DosFile& file, void* buffer, unsigned count, unsigned* done) {
  if (done) *done = 0;
  if (int code = CheckOpen(file)) return code;
  if (file.mode == FileMode::output) return kIoNotOpenForInput;
  size_t want = size_t(count) * file.recordSize;
  size_t got = 0;
  int error = ReadBytes(file.fd, static_cast<uint8_t*>(buffer), want, &got);
  // Only whole records count. With 128-byte records, a request for 4 wants 512 bytes; if 300 are
  // left, whole is 2, although all 300 bytes are in the buffer and the position has moved past
  // them.
  unsigned whole = unsigned(got / file.recordSize);
  if (done) *done = whole;
  if (error) return MapHostError(error, HostOp::read);
  // A short read is an error only for a caller that did not ask for the count; with done given,
  // the caller sees it there.
  if (!done && whole < count) return kIoReadError;
  return kIoOk;
}

static int ReadOnlyFileCode(int fd) { return host::OnReadOnlyVolume(fd) ? kIoWriteProtected : kIoAccessDenied; }

static int DoBlockWrite(DosFile& file, const void* buffer, unsigned count, unsigned* done) {
  if (done) *done = 0;
  if (int code = CheckOpen(file)) return code;
  if (file.mode == FileMode::input) return ReadOnlyFileCode(file.fd);
  size_t want = size_t(count) * file.recordSize;
  size_t put = 0;
  int error = WriteBytes(file.fd, static_cast<const uint8_t*>(buffer), want, &put);
  if (done) *done = unsigned(put / file.recordSize);
  if (!error) return kIoOk;
  int code = MapHostError(error, HostOp::write);
  // Remembered even when the caller is told only through the count, as for a full disk below, so
  // that closing a rewritten file reports the failure and keeps the old contents. The first code
  // stays.
  if (file.writeError == kIoOk) file.writeError = code;
  // DOS reports a full disk only through the count when the caller asks for it.
  if (done && IsDiskFull(error)) return kIoOk;
  return code;
}

static int DoSeek(DosFile& file, long record) {
  if (int code = CheckOpen(file)) return code;
  if (record < 0) return kIoReadError;
  // Positions are in records from 0: record 10 of 128 bytes is byte 1280. Seeking past the end is
  // accepted, and a read there gets nothing.
  off_t offset = off_t(record) * file.recordSize;
  if (lseek(file.fd, offset, SEEK_SET) < 0) return MapHostError(errno, HostOp::read);
  return kIoOk;
}

static int DoFilePos(DosFile& file, long* record) {
  *record = 0;
  if (int code = CheckOpen(file)) return code;
  // A seek of 0 from the current position moves nothing and returns the offset. Dividing rounds
  // down, so byte 300 with 128-byte records is record 2.
  off_t offset = lseek(file.fd, 0, SEEK_CUR);
  if (offset < 0) return MapHostError(errno, HostOp::read);
  *record = long(offset / file.recordSize);
  return kIoOk;
}

static int DoFileSize(DosFile& file, long* records) {
  *records = 0;
  if (int code = CheckOpen(file)) return code;
  struct stat st;
  // Asks the open descriptor and not the name, so after Rewrite it measures the temporary being
  // written. A partial record at the end is not counted.
  if (fstat(file.fd, &st) != 0) return MapHostError(errno, HostOp::read);
  *records = long(st.st_size / file.recordSize);
  return kIoOk;
}

static int DoErase(DosFile& file) {
  if (!file.assigned) return kIoFileNotAssigned;
  // An open file is refused; the caller has to close it first.
  if (file.mode != FileMode::closed) return kIoAccessDenied;
  HostName host;
  if (int code = ResolveName(file.name, &host)) return code;
  if (!host.exists || host.leaf.empty()) return kIoFileNotFound;
  std::string path = host.Path();
  struct stat st;
  if (host::LinkStat(path, &st) != 0) return MapHostError(errno, HostOp::open);
  if (S_ISDIR(st.st_mode)) return kIoAccessDenied;
  // Erasing a link removes the link and not the file it points to, so the read-only check on the
  // target does not apply.
  if (!host::IsSymbolicLink(st)) {
    if (int code = ReadOnlyTargetCode(path, st)) return code;
  }
  // Removing an entry needs write access to the directory, as creating one does, so the error is
  // mapped like a create error.
  if (unlink(path.c_str()) != 0) return MapHostError(errno, HostOp::create);
  return kIoOk;
}

// ---------------------------------------------------------------------------
// The run-time library's procedures

int IOResult() {
  // Reading the code clears it, so a caller that needs it twice must keep it. Until this call the
  // file operations stay suspended.
  int code = dos.ioResult;
  dos.ioResult = kIoOk;
  return code;
}

// Forgets a pending failure only; open files stay open.
void ResetDosFiles() { dos.ioResult = kIoOk; }

void Assign(DosFile& file, std::string_view name) {
  // Whatever the variable had open is dropped without a commit, so a Rewrite that was not closed
  // is lost and its target keeps the old contents. The mode must already be valid, even on first
  // use.
  Abandon(file);
  file.name = name;
  file.hostPath.clear();
  file.assigned = true;
}

void Reset(DosFile& file, unsigned recordSize) {
  // With a failure pending nothing is done, not even closing a file that is open.
  if (!Pending()) Report(DoReset(file, recordSize, false));
}

void Rewrite(DosFile& file, unsigned recordSize) {
  if (!Pending()) Report(DoRewrite(file, recordSize));
}

void BlockRead(DosFile& file, void* buffer, unsigned count, unsigned* done) {
  if (Pending()) {
    // The count is still set, so a loop that reads until it gets 0 records ends.
    if (done) *done = 0;
    return;
  }
  Report(DoBlockRead(file, buffer, count, done));
}

void BlockWrite(DosFile& file, const void* buffer, unsigned count, unsigned* done) {
  if (Pending()) {
    if (done) *done = 0;
    return;
  }
  Report(DoBlockWrite(file, buffer, count, done));
}

void Seek(DosFile& file, long record) {
  if (!Pending()) Report(DoSeek(file, record));
}

long FilePos(DosFile& file) {
  long record = 0;
  // A skipped or failed call gives 0, which is also a valid position; IOResult tells them apart.
  if (!Pending()) Report(DoFilePos(file, &record));
  return record;
}

long FileSize(DosFile& file) {
  long records = 0;
  if (!Pending()) Report(DoFileSize(file, &records));
  return records;
}

void Close(DosFile& file) {
  if (Pending()) {
    // A pending failure may mean that data is missing, so nothing is committed: the temporary goes
    // and the old file stays. A program that wants its save kept has to collect an earlier failure
    // with IOResult before closing.
    Abandon(file);
    return;
  }
  Report(DoClose(file));
}

void Erase(DosFile& file) {
  if (!Pending()) Report(DoErase(file));
}

int ReadWholeFile(std::string_view name, std::vector<uint8_t>* bytes, size_t maxBytes) {
  bytes->clear();
  DosFile file;
  Assign(file, name);
  // Calls the Do... functions directly, so it works while a failure is pending and does not leave
  // one behind. Read-only is enough here and avoids asking for write access.
  if (int code = DoReset(file, 1, true)) return code;
  constexpr size_t kChunk = 64 * 1024;
  int error = 0;
  while (bytes->size() < maxBytes && !error) {
    size_t at = bytes->size();
    size_t got = 0;
    // The buffer grows a chunk at a time and is cut back to what arrived. With maxBytes 100000 the
    // steps are at most 65536 and 34464 bytes; a longer file is cut at the limit without an error.
    bytes->resize(at + std::min(kChunk, maxBytes - at));
    error = ReadBytes(file.fd, bytes->data() + at, bytes->size() - at, &got);
    bytes->resize(at + got);
    if (got == 0) break;
  }
  int code = error ? MapHostError(error, HostOp::read) : kIoOk;
  int closed = DoClose(file);
  // A read failure outranks one from closing, as it came first.
  return code != kIoOk ? code : closed;
}

int SaveWholeFile(std::string_view name, const std::vector<uint8_t>& bytes) {
  DosFile file;
  Assign(file, name);
  if (int code = DoRewrite(file, 1)) return code;
  size_t put = 0;
  int error = WriteBytes(file.fd, bytes.data(), bytes.size(), &put);
  // WriteBytes knows nothing of the DosFile, so the failure is filed by hand. DoClose then
  // discards the temporary and returns this code. An empty vector writes nothing and commits an
  // empty file.
  if (error) file.writeError = MapHostError(error, HostOp::write);
  return DoClose(file);
}

std::string IoResultText(int code) {
  switch (code) {
    case kIoOk: return "no error";
    case kIoFileNotFound: return "file not found";
    case kIoPathNotFound: return "path not found";
    case kIoTooManyFiles: return "too many open files";
    case kIoAccessDenied: return "access denied";
    case kIoReadError: return "read error or file too short";
    case kIoDiskFull: return "disk full";
    case kIoWriteProtected: return "write-protected";
    case kIoDriveNotReady: return "drive not ready";
    case kIoWriteFault: return "write fault";
    default: return "I/O error " + std::to_string(code);
  }
}

// Lets code that does its own host calls report the same codes as this unit.
int HostErrorResult(int error, bool creating) { return MapHostError(error, creating ? HostOp::create : HostOp::write); }

int MkDir(std::string_view name) {
  HostName host;
  if (int code = ResolveName(name, &host)) return code;
  // A name ending in a separator has an empty leaf and is refused here.
  if (host.leaf.empty()) return kIoPathNotFound;
  struct stat st;
  // A directory that is already there counts as success, while anything else under that name is
  // access denied. A new one gets the upper-case name from ResolveName.
  if (host.exists) return stat(host.Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kIoOk : kIoAccessDenied;
  int error = host::MakeDirectory(host.Path());
  return error == 0 ? kIoOk : MapHostError(error, HostOp::create);
}

// ---------------------------------------------------------------------------
// Directory search

// One part of a DOS mask against one part of a name: '*' takes the rest,
// '?' one character or the blank padding after the end.
static bool MatchPart(std::string_view mask, std::string_view name) {
  size_t at = 0;
  for (char m : mask) {
    if (m == '*') return true;
    if (m == '?') {
      if (at < name.size()) ++at;
      continue;
    }
    if (at >= name.size() || Upper(name[at]) != Upper(m)) return false;
    ++at;
  }
  return at == name.size();
}

static void SplitExtension(std::string_view name, std::string_view* base, std::string_view* extension) {
  // Splits at the last dot: "a.b.c" gives "a.b" and "c". Without a dot the extension is empty, so
  // "*.*" matches "README", while "*" does not match "A.TXT".
  size_t dot = name.rfind('.');
  *base = dot == std::string_view::npos ? name : name.substr(0, dot);
  *extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

static bool MatchesMask(std::string_view name, std::string_view mask) {
  std::string_view nameBase, nameExtension, maskBase, maskExtension;
  SplitExtension(name, &nameBase, &nameExtension);
  SplitExtension(mask, &maskBase, &maskExtension);
  return MatchPart(maskBase, nameBase) && MatchPart(maskExtension, nameExtension);
}

static uint32_t DosPackedTime(time_t when) {
  struct tm t;
  host::LocalTime(when, &t);
  int year = t.tm_year + 1900;
  // The year has seven bits counted from 1980, so 1980 to 2107 fit; times outside are moved to the
  // nearest end of that range.
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 Jan 1980, midnight
  if (year > 2107) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(t.tm_mon + 1) << 5 | uint32_t(t.tm_mday);
  // Seconds are kept in steps of two. 15 March 2024, 10:30:20 packs as date 44<<9 | 3<<5 | 15 =
  // 22639 and time 10<<11 | 30<<5 | 10 = 21450, with the date in the upper 16 bits.
  uint32_t clock = uint32_t(t.tm_hour) << 11 | uint32_t(t.tm_min) << 5 | uint32_t(t.tm_sec / 2);
  return date << 16 | clock;
}

static uint8_t DosAttributes(const std::string& path, std::string_view name, const struct stat& st) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= kAttrArchive;
    // Only access denied sets the bit: a file on a write-protected volume gives another code and
    // is not marked read-only.
    if (ReadOnlyTargetCode(path, st) == kIoAccessDenied) attr |= kAttrReadOnly;
  } else {
    attr |= kAttrSystem;
  }
  if (name.starts_with('.')) attr |= kAttrHidden;
  return attr;
}

int FindNext(SearchRec* rec) {
  constexpr uint8_t kOnlyWhenAsked = kAttrHidden | kAttrSystem | kAttrDirectory;
  while (rec->next < rec->pending.size()) {
    const std::string& name = rec->pending[rec->next++];
    std::string path = rec->directory + name;
    struct stat st;
    // A link whose target is missing fails stat but can still be described by itself; it then
    // counts as a system entry. A name is skipped only when both calls fail.
    if (stat(path.c_str(), &st) != 0 && host::LinkStat(path, &st) != 0) continue;  // gone meanwhile
    uint8_t attr = DosAttributes(path, name, st);
    // Non-zero when the entry is hidden, system or a directory and the caller did not ask for that
    // kind. Read-only and archive never exclude an entry.
    if (attr & kOnlyWhenAsked & ~rec->wantAttr) continue;
    rec->name = name;
    rec->attr = attr;
    rec->time = DosPackedTime(st.st_mtime);
    rec->size = long(st.st_size);
    return kIoOk;
  }
  return kDosNoMoreFiles;
}

int FindFirst(std::string_view mask, uint8_t attr, SearchRec* rec) {
  *rec = SearchRec{};
  rec->wantAttr = attr;
  std::string host = HostForm(mask);
  size_t slash = host.rfind('/');
  std::string_view dirPart = slash == std::string::npos ? std::string_view() : std::string_view(host).substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? host : host.substr(slash + 1);
  if (int code = ResolveDirectory(dirPart, &rec->directory)) return code;
  DIR* d = opendir(DirForHost(rec->directory));
  if (!d) return errno == ENOENT ? kIoDriveNotReady : MapHostError(errno, HostOp::open);
  // All matching names are collected before the first is returned, so the caller can create or
  // delete files between calls without disturbing the walk. They come in the host's order,
  // unsorted.
  while (dirent* entry = readdir(d)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!pattern.empty() && MatchesMask(name, pattern)) rec->pending.emplace_back(name);
  }
  closedir(d);
  // Attributes are not looked at until FindNext, so a mask that matches only unwanted entries ends
  // as "no more files" here.
  return FindNext(rec);
}

int RemoveStaleTemporaries(std::string_view mask) {
  std::string hostMask = HostForm(mask);
  size_t slash = hostMask.rfind('/');
  std::string_view dirPart = slash == std::string::npos ? std::string_view() : std::string_view(hostMask).substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? hostMask : hostMask.substr(slash + 1);
  std::string dir;
  // Tidying up is optional work: an unusable mask or directory just means that nothing was
  // removed.
  if (pattern.empty() || ResolveDirectory(dirPart, &dir) != kIoOk) return 0;
  DIR* d = opendir(DirForHost(dir));
  if (!d) return 0;
  int removed = 0;
  while (dirent* entry = readdir(d)) {
    std::string leaf;
    // The mask is compared with the name of the file the temporary was made for, not with the
    // temporary's own name, so callers pass the mask of their documents.
    if (!host::TemporaryLeaf(entry->d_name, &leaf) || !MatchesMask(leaf, pattern)) continue;
    if (host::RemoveStaleTemporary(dir + entry->d_name, entry->d_name)) ++removed;
  }
  closedir(d);
  return removed;
}

// ---------------------------------------------------------------------------
// Paths

std::string FExpand(std::string_view path) {
  std::string host = HostForm(path);
  bool trailing = !host.empty() && host.back() == '/';
  // A relative path is put behind the current directory. The file itself need not exist.
  if (host::RootLength(host) == 0) {
    std::string cwd = host::CurrentDirectory();
    host = cwd + (cwd.back() == '/' ? "" : "/") + host;
  }
  size_t rootLength = host::RootLength(host);
  std::string root = host.substr(0, rootLength);
  if (root.back() != '/') root += '/';
  std::vector<std::string> parts;
  size_t at = rootLength;
  while (at < host.size()) {
    size_t end = host.find('/', at);
    if (end == std::string::npos) end = host.size();
    std::string component = host.substr(at, end - at);
    at = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // ".." takes away the part before it by text alone, without following links, and at the root
      // it has no effect. With "/home/u" as current directory, "sub\..\X" gives "/home/u/X".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    std::string dir = root;
    for (const std::string& part : parts) dir += part + "/";
    struct stat st;
    std::string found;
    // A part that does not exist as spelled takes the spelling of an entry that differs only in
    // case; if there is none it stays as given, not in upper case.
    if (host::LinkStat(dir + component, &st) != 0 && FindEntryCaseBlind(dir, component, false, &found) == 0) {
      component = found;
    }
    parts.push_back(component);
  }
  std::string result = root;
  for (size_t i = 0; i < parts.size(); ++i) result += (i ? "/" : "") + parts[i];
  if (trailing && !parts.empty()) result += "/";
  return result;
}

std::string ProgramDirectory() {
  std::string path = host::ExecutablePath();
  // The result ends in '/' in both cases, so a file name can be added directly.
  return path.empty() ? "./" : DirectoryOf(path);
}

}  // namespace pc
