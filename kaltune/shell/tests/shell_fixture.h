// Test support for the shell: a program tree in a fresh temporary
// directory (bin/ for the program and its message file, work/ as the
// current directory), message files written byte by byte or copied from
// the build, and small file helpers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

// A message file of 32 index records (numbers up to 1023) holding the
// given short texts; every other number is marked "no text" so the index
// does not end early.
void WriteShortMessages(const std::string& path, const std::map<int, std::string>& texts);

// The build's KALTUNE.MSG (BIN_DIR) copied to path; false when missing.
bool CopyBuiltMessages(const std::string& path);

// The first line of printable text of a loaded message (leading line ends
// skipped, trailing blanks cut): what a screen shows of it.
std::string FirstLine(int message);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

struct ProgramTree {
  std::string root;      // the temporary directory
  std::string bin;       // root/bin/
  std::string work;      // root/work/, the current directory while entered
  std::string previous;  // the current directory before
  // Makes the tree and enters work/.
  void Enter();
  void Leave();
  // Options whose program path is bin/<programName>, plus arguments.
  pc::testing::HeadlessOptions Options(const std::string& programName = "kaltune",
                                       const std::vector<std::string>& arguments = {}) const;
};

}  // namespace kaltune::testing
