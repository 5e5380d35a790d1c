// The temporaries of atomic saves (atomic_file.h) that this process has
// created and not yet renamed or removed, kept so that a program that ends
// in the middle of a save removes its own; and the serial number that makes
// each new temporary's name unique within the process. The same on every
// host; each host's atomic_file.cpp creates and removes the files.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace pc::host {

// A temporary whose writer may still be alive (its process number is in
// use) is left alone until it has not changed for this long.
constexpr time_t kStaleTemporarySeconds = 60;
// Names tried for one save before it gives up (each taken by another save).
constexpr int kTemporaryAttempts = 100;

struct OpenTemporary {
  int fd;
  std::string path;
};

// prefix (TemporaryPrefix), a serial number not used before by this
// process, and kTemporarySuffix.
std::string NextTemporaryPath(const std::string& prefix);

void RememberTemporary(int fd, const std::string& path);
// Nothing when fd is not one remembered.
void ForgetTemporary(int fd);
// The temporaries remembered and not forgotten; none are remembered after.
std::vector<OpenTemporary> TakeOpenTemporaries();

}  // namespace pc::host
