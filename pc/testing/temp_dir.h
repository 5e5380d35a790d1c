// A fresh directory under /tmp that a test works in, and the small file
// helpers fixtures need around it.
//
// EnterTempDir makes the directory the current one (the programs resolve
// their file names against it); LeaveTempDir goes back, undoes a read-only
// mount made by MountReadOnly and removes the directory with everything in
// it. A test binary runs each test in a process of its own under ctest, so
// the private mount namespace of MountReadOnly ends with the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::testing {

struct TempDir {
  std::string path;      // no trailing '/'
  std::string previous;  // the current directory before EnterTempDir
  bool readOnly = false;
};

// Creates /tmp/<prefix>-XXXXXX and makes it the current directory.
bool EnterTempDir(TempDir* dir, const char* prefix);
void LeaveTempDir(TempDir* dir);

// Binds the directory read-only over itself in a private mount namespace
// and enters it again, so files there cannot be written even by root.
// False where the host allows no mount namespace.
bool MountReadOnly(TempDir* dir);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pc::testing
