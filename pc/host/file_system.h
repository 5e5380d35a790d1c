// The few file-system and process calls of the machine model that differ
// between hosts; everything else (open, read, write, stat, directories)
// the C library of both hosts has alike.
//
// Paths here are host paths with '/' separators; on Windows they may start
// with a drive ("C:/"), and the C library takes '/' as well as '\'.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace pc::host {

// The program's own file, as the system knows it; empty when it cannot say.
std::string ExecutablePath();
int ProcessId();

// The signals a POSIX host would end the program with for what is an
// error code here: a printer pipe that closed, a file size limit.
void IgnoreErrorSignals();

// Calendar conversions that do not share a static buffer.
void UtcTime(time_t seconds, std::tm* tm);
void LocalTime(time_t seconds, std::tm* tm);
time_t SecondsOfUtc(std::tm* tm);  // timegm

// How many leading characters of a host path name its root: "/" 1,
// "C:/" 3, "C:" 2 (the current directory of drive C); 0 for a relative path.
size_t RootLength(std::string_view path);
// The current directory with '/' separators, never ending in '/' unless it
// is a root.
std::string CurrentDirectory();

// lstat where the host has symbolic links; stat elsewhere.
int LinkStat(const std::string& path, struct stat* st);
bool IsSymbolicLink(const struct stat& st);
// The file a symbolic link leads to; false when it cannot be found.
bool RealPath(const std::string& path, std::string* real);

// 0 when this process may write the file at path, else the host error
// (EROFS for a read-only volume, EACCES for a read-only file).
int WriteAccessError(const std::string& path);
// True when the volume of an open file is mounted read-only.
bool OnReadOnlyVolume(int fd);

// Opens a file for the DOS file services without blocking on the open
// (a FIFO's, say), in binary mode, not inherited by child processes, then
// with blocking reads and writes. -1 with errno on failure.
int OpenFileNoWait(const std::string& path, int flags);

// Opens a file to read it whole (in binary mode, not inherited by child
// processes). -1 with errno on failure.
int OpenToRead(const std::string& path);

// A new file that replaces an old one keeps its mode and, where the host
// allows, its owner.
void KeepOwnerAndMode(int fd, const struct stat& old);

// The errno of a failed file call made precise where the host's C library
// folds several system errors into one: on Windows a write-protected disk,
// a drive that is not ready and a full disk all arrive as EACCES or
// EINVAL, and the system's own code (_doserrno) tells them apart. Call it
// right after the failing call. Elsewhere the errno as it is.
int PreciseFileError(int error);

// mkdir with the host's default permissions; 0 or errno.
int MakeDirectory(const std::string& path);

}  // namespace pc::host
