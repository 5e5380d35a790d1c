// Saving a host file so that a crash, a kill or a full disk never leaves a
// half-written one: the bytes go into a temporary file beside it, which is
// synced and renamed over the old file, and the directory is synced.
//
// Temporaries are named ".NAME.pid-n.tmp" (a dot name, so directory
// searches and pickers never list one). The writer holds a lock on its
// temporary until the rename, so a temporary is stale when nobody holds
// its lock and either the process named in it no longer runs or it has
// not changed for a minute (a process of that number may be another one
// by now). Stale temporaries are removed by RemoveStaleTemporary; the
// programs do it for their own files at start and before each save.
//
// Every function returns 0 or the host error (errno) that stopped it. On
// any failure the temporary is removed and the old file is untouched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc::host {

// A temporary beside dir + leaf (dir is "" or ends in '/'), created new
// (never reusing one), locked and open for writing in *fd.
int CreateTemporary(const std::string& dir, const std::string& leaf, std::string* path, int* fd);

// Makes the temporary's bytes durable (fsync).
int SyncTemporary(int fd);

// Renames the temporary over target, then closes it and syncs the
// directory. On failure the temporary is removed.
int ReplaceWithTemporary(int fd, const std::string& tempPath, const std::string& target);

// Removes the temporary and closes it.
void DiscardTemporary(int fd, const std::string& tempPath);

// Removes the temporaries of saves this process started and did not end
// (the program is ending). Each is closed.
void DiscardUnfinishedTemporaries();

// The file name a temporary of ours is for: true with *leaf for a name of
// the form ".LEAF.pid-n.tmp" (LEAF cut as CreateTemporary cuts it).
bool TemporaryLeaf(std::string_view name, std::string* leaf);

// True when name is a temporary's name for the file leaf.
bool IsTemporaryOf(std::string_view name, const std::string& leaf);

// Removes the temporary at path (its directory entry name is name) when it
// is stale as described above; true when it was removed.
bool RemoveStaleTemporary(const std::string& path, std::string_view name);

// Writes size bytes as the file at path (a host path used as it stands),
// replacing it atomically.
int SaveFileAtomically(const std::string& path, const void* data, size_t size);

// Gives the (synced) temporary the name target only when no entry has that
// name: EEXIST when one has, and the temporary stays for another name. On
// 0 the temporary is closed and gone and the file is whole under target;
// on another error the temporary stays too (the caller discards it).
int PublishTemporaryAsNew(int fd, const std::string& tempPath, const std::string& target);

// Makes the directory at path (a host path used as it stands) unless one
// is there: 0 made or already a directory (another process may make it at
// the same moment), ENOTDIR when something else has the name, else errno.
int MakeDirectoryIfMissing(const std::string& path);

}  // namespace pc::host
