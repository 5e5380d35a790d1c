// Whole-program screen tests of kaltune: the program run headless in a
// program tree (bin/kaltune with its message file, work/ as the current
// directory) with a message file of known texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

// Keys one at a time, each taken before the next comes, so that a burst
// never overfills the BIOS type-ahead buffer.
void Press(const char* keyName);
void Type(const std::string& text);

// Texts for every number the main screen, the status bar, the setup
// window and the exit question use; names 260..319 are "Name n".
std::map<int, std::string> ProgramTexts();

class ProgramTest {
 public:
  void Begin();  // tree entered, message file beside the program
  void End();    // the program made to end, tree removed
  void Run(const std::vector<std::string>& arguments = {});
  void RunWith(const pc::testing::HeadlessOptions& options);
  // Waits for the main screen (the status-bar title).
  bool WaitForMainScreen();
  bool Exit(int* code);
  std::vector<uint8_t> ConfigFile() const;  // work/KALTUNE.CFG

  ProgramTree tree;

 private:
  bool running_ = false;
};

}  // namespace kaltune::testing
