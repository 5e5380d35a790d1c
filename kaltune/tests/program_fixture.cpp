/*
 * Runs KaltuneMain headless inside a program tree with a message file of known texts. Begin must
 * come before Run or RunWith, because it enters the tree and writes the message file there.
 * running_ is set at the start and cleared once Exit has seen the program end, which tells End
 * whether to wait before it leaves the tree.
 */
#include "kaltune/tests/program_fixture.h"

#include <gtest/gtest.h>

#include "kaltune/program.h"

namespace kaltune::testing {

namespace ht = pc::testing;

void Press(const char* keyName) {
  ht::PushKey(keyName);
  ht::WaitIdle();
}

void Type(const std::string& text) {
  // Pieces of at most 8 characters, each followed by a wait: 20 characters go as 8, 8 and 4, and
  // an empty text sends nothing.
  for (size_t at = 0; at < text.size(); at += 8) {
    ht::PushText(text.substr(at, 8));
    ht::WaitIdle();
  }
}

std::map<int, std::string> ProgramTexts() {
  std::map<int, std::string> texts = {
      {10, "KT test title"},
      {11, "Notice"},
      {12, "Help"},
      {13, "Setup"},
      {14, "File name"},
      {15, "File list"},
      {16, "Delete"},
      {21, "COM1COM2"},
      {22, "278h378h3BCh LPT"},
      {23, "Frequency Tone code "},
      {24, "Printing"},
      {39, "Number\r\nText\r\nTones\r\nPort\r\nPrinter\r\nStart\r\nBefore\r\nAfter\r\nEnd"},
      {50, "Start keys"},
      {58, "Channel names"},
      {60, "Start"},
      {61, "Spare"},
      {62, "Group zero"},
      {63, "Group one"},
      {64, "Group two"},
      {65, "Group four"},
      {66, "Config not written"},
      {80, "Base help A"},
      {81, "Base help B"},
      {84, "Setup help"},
      {86, "Press a key"},
      {93, "Y leaves N stays"},
      {108, "Leave the program?"},
      {112, "Set pool full"},
      // A printer that cannot print: its name and mapping between these.
      {103, "\r\nnot opened: "},
      {105, "No printer "},
      {106, " set; map "},
      {107, " to print."},
      {109, "Printer "},
      {118, "\r\nstopped: "},
      {119, "Cut short: "},
  };
  for (int n = 260; n <= 319; ++n) texts[n] = "Name " + std::to_string(n);
  return texts;
}

void ProgramTest::Begin() {
  tree.Enter();
  WriteShortMessages(tree.bin + "KALTUNE.MSG", ProgramTexts());
}

void ProgramTest::End() {
  // Still true when a test pressed Alt-X without calling Exit, or stopped early at a failed
  // assertion.
  if (running_) {
    int code = 0;
    ht::WaitExit(&code, 2000);
  }
  tree.Leave();
}

void ProgramTest::Run(const std::vector<std::string>& arguments) { RunWith(tree.Options("kaltune", arguments)); }

void ProgramTest::RunWith(const ht::HeadlessOptions& options) {
  ht::RunProgram(KaltuneMain, options);
  running_ = true;
}

// The background task first runs when the main task has waited a moment
// for a key; a little idle time brings the clock onto the bar.
bool ProgramTest::WaitForMainScreen() {
  // A text that does not appear ends the wait here, before any idle time is given.
  if (!ht::WaitForText("KT test title") || !ht::WaitForText("Base help A")) return false;
  ht::Idle(20);
  return ht::WaitIdle();
}

bool ProgramTest::Exit(int* code) {
  bool ended = ht::WaitExit(code);
  // A failed wait leaves running_ true, so End waits once more.
  running_ = !ended;
  return ended;
}

// Joined without a separator, so tree.work has to end in a slash.
std::vector<uint8_t> ProgramTest::ConfigFile() const { return ReadBytes(tree.work + "KALTUNE.CFG"); }

}  // namespace kaltune::testing
