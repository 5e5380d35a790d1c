// What a device transfer needs around it, for tests that call the
// transfers directly on a headless machine: the windows, the help line,
// the build's message file (KALTUNE.MSG in BIN_DIR) and its band table, an
// empty image, the serial driver, and the real clock (devsim sees the
// program's pauses). And devsim, started as a process on a
// pseudo-terminal linked where COM1 points.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pc/testing/child_process.h"

namespace kaltune::testing {

// The text of the notice window as it was left (its own cells hold its
// picture once it is hidden), rows joined by '\n'.
std::string NoticeText();

// False (and nothing started) when the build has no message file.
bool BeginTransferRig();
void EndTransferRig();

struct Devsim {
  std::string dir;     // temporary directory: COM1 link, memory file, log
  std::string link;
  std::string memory;  // dir/radio.bin
  pc::testing::Child child;

  // Makes the directory (Start does it too).
  bool Prepare();
  // Starts BIN_DIR/devsim --link dir/COM1 --memory dir/radio.bin <args>
  // and names the link in COM1.
  bool Start(const std::vector<std::string>& args);
  void Stop();
  ~Devsim();
  std::string Log() const;
  // Frames of the log whose text holds the given piece ("write space 2
  // address 2" for block data writes).
  int FramesWith(const std::string& piece) const;
  std::vector<uint8_t> Memory() const;
  void SetMemory(const std::vector<uint8_t>& bytes) const;
};

}  // namespace kaltune::testing
