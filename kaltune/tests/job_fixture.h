// What the tests of kaltune's command line share: the real binary run as a
// script runs it, in a folder of the test's own, against devsim on a
// pseudo-terminal linked there as COM1 (and COM2), and a workshop's radio
// data image made with the program's own units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/testing/child_process.h"

namespace kaltune::testing {

std::string JobBinDir();

// A radio data image as a workshop keeps it: two parameter sets and four
// channels on 146 to 156 MHz with tones, codes, labels and each scan list
// choice, the header filled in.
struct WorkshopImage {
  std::vector<uint8_t> dataFile;  // as F2 saves it
  std::vector<uint8_t> memory;    // a 2048-byte memory of a 2.31A device holding it, dated 05-Mar-1992
};
WorkshopImage MakeWorkshopImage();

class JobFolder {
 public:
  // A fresh folder; false when it cannot be made.
  bool Make(const char* prefix);
  void Remove();  // the devsims stopped, the folder removed
  ~JobFolder();

  // devsim on port (1 or 2) with its memory in memory<port>.bin and its
  // output in devsim<port>.log.
  bool StartDevsim(int port, const std::vector<std::string>& options);
  void StopDevsim(int port);
  std::string Memory(int port) const { return dir + "/memory" + std::to_string(port) + ".bin"; }
  std::string Link(int port) const { return dir + "/COM" + std::to_string(port); }

  // kaltune with args in the folder, COM1 and COM2 on the links, backups
  // as the environment gives them.
  pc::testing::ChildRun Kaltune(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const;
  pc::testing::ChildOptions KaltuneOptions(const std::vector<std::string>& args,
                                           const std::vector<std::string>& env = {}) const;

  std::vector<std::string> Backups(const std::string& folder = "BACKUP") const;  // sorted names
  std::vector<uint8_t> Read(const std::string& name) const;
  bool Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  std::string dir;

 private:
  pc::testing::Child devsim_[3];
};

}  // namespace kaltune::testing
