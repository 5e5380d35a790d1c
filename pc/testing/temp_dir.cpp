/*
 * Makes a scratch directory, moves the process into it, and later moves back and deletes it, with
 * TempDir carrying the state between the calls. LeaveTempDir resets that struct at the end, so a
 * second call returns at once. The current directory belongs to the whole process, so relative
 * names in its other threads follow these moves too.
 */
#include "pc/testing/temp_dir.h"

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace pc::testing {

#ifdef _WIN32
// The system's folder for temporary files, a name of our own in it.
static bool MakeTempDir(const char* prefix, std::string* path) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  std::random_device seed;
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    std::filesystem::path candidate = base / (std::string(prefix) + "-" + std::to_string(seed() % 1000000));
    // An existing directory gives false without an error, so another number is tried; a real error
    // ends the loop.
    if (std::filesystem::create_directory(candidate, error)) {
      *path = candidate.generic_string();
      return true;
    }
  }
  return false;
}
#else
static bool MakeTempDir(const char* prefix, std::string* path) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
  if (!mkdtemp(pattern.data())) return false;
  *path = pattern;
  return true;
}
#endif

bool EnterTempDir(TempDir* dir, const char* prefix) {
  std::string path;
  if (!MakeTempDir(prefix, &path)) return false;
  std::error_code error;
  dir->previous = std::filesystem::current_path(error).string();
  dir->path = path;
  dir->readOnly = false;
  // The fields are already set, so LeaveTempDir can still remove the directory if this step fails.
  std::filesystem::current_path(dir->path, error);
  return !error;
}

void LeaveTempDir(TempDir* dir) {
  if (dir->path.empty()) return;
  std::error_code ignored;
  // Nowhere to go back to: stay, the directory is removed all the same.
  if (!dir->previous.empty()) std::filesystem::current_path(dir->previous, ignored);
#ifndef _WIN32
  // Must come before the removal, which cannot delete through a read-only mount.
  if (dir->readOnly) umount2(dir->path.c_str(), MNT_DETACH);
#endif
  std::filesystem::permissions(dir->path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir->path, ignored);
  *dir = TempDir{};
}

bool MountReadOnly(TempDir* dir) {
#ifdef _WIN32
  (void)dir;
  return false;
#else
  const char* path = dir->path.c_str();
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Keeps the bind mounts below from spreading to the namespace this one was copied from.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount(path, path, nullptr, MS_BIND, nullptr) != 0) return false;
  // The first bind does not apply MS_RDONLY, so read-only needs this second, remounting call.
  if (mount(path, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return false;
  dir->readOnly = true;
  // The current directory still points into the writable mount below.
  return chdir(path) == 0;
#endif
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace pc::testing
