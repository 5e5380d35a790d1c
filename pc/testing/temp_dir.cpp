/*
 * Makes a scratch directory, moves the process into it and later undoes that from what the TempDir
 * recorded. EnterTempDir comes first, MountReadOnly is optional, and LeaveTempDir uses readOnly to
 * know whether there is a mount to take off. The file helpers stand apart and share no state with
 * them.
 */
#include "pc/testing/temp_dir.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pc::testing {

bool EnterTempDir(TempDir* dir, const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  std::error_code error;
  dir->previous = std::filesystem::current_path(error).string();
  dir->path = pattern;
  dir->readOnly = false;
  return chdir(dir->path.c_str()) == 0;
}

void LeaveTempDir(TempDir* dir) {
  if (dir->path.empty()) return;
  if (!dir->previous.empty() && chdir(dir->previous.c_str()) != 0) {
    // Nowhere to go back to: stay, the directory is removed all the same.
  }
  // The mount has to go before the two calls below, which could change nothing through a read-only
  // one. MNT_DETACH works even while the mount is in use.
  if (dir->readOnly) umount2(dir->path.c_str(), MNT_DETACH);
  std::error_code ignored;
  std::filesystem::permissions(dir->path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir->path, ignored);
  *dir = TempDir{};
}

bool MountReadOnly(TempDir* dir) {
  const char* path = dir->path.c_str();
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Without private propagation the mounts below could spread back to the host's namespace.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount(path, path, nullptr, MS_BIND, nullptr) != 0) return false;
  // The first bind call ignores MS_RDONLY, so read-only takes this second, remounting call.
  if (mount(path, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return false;
  dir->readOnly = true;
  // The current directory still points into the writable mount below.
  return chdir(path) == 0;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace pc::testing
