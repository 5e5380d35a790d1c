// Starting the machine again: a program (or the next screen test in the same
// binary) must find a clean PC, whatever the last one left behind.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/bios_keyboard.h"
#include "pc/crt.h"
#include "pc/host/headless.h"
#include "pc/dos_files.h"
#include "pc/interrupts.h"
#include "pc/pic8259.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"
#include "pc/video.h"

namespace pt = pc::testing;

namespace {

void Handler() {}

TEST(MachineStart, ANewStartForgetsWhatTheLastProgramLeft) {
  pt::StartHeadless();
  // A failed open whose result nobody read, a small window, a colour, half
  // an extended key, a type-ahead key, a vector and a mask.
  pc::DosFile missing;
  pc::Assign(missing, "NO_SUCH_FILE.DAT");
  pc::Reset(missing);
  pc::crt::Window(10, 5, 20, 8);
  pc::crt::TextColor(14);
  pt::PushKey("F1");
  ASSERT_EQ(pc::crt::ReadKey(), 0);  // the scan code is still to come
  pc::BiosStuffKey(pc::BiosKey(0x1E, 'a'));
  pc::SetIntVec(pc::kCom1Vector, Handler);
  pc::OutPort(pc::kPicMaskPort, 0x00);
  pc::BiosSetCursorShape(0x20, 0x00);
  pt::StopHeadless();

  pt::StartHeadless();
  EXPECT_EQ(pc::IOResult(), pc::kIoOk) << "a pending result would make every file operation do nothing";
  pc::DosFile file;
  pc::Assign(file, "NO_SUCH_FILE.DAT");
  pc::Reset(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotFound);
  EXPECT_EQ(pc::crt::WindMinX(), 1);
  EXPECT_EQ(pc::crt::WindMaxY(), 25);
  EXPECT_EQ(pc::crt::TextAttr, 0x07);
  // Neither the scan code nor the type-ahead key is left: the first key
  // read is the Esc that an empty script answers.
  EXPECT_EQ(pc::crt::ReadKey(), 27);
  EXPECT_EQ(pc::GetIntVec(pc::kCom1Vector), nullptr);
  EXPECT_EQ(pc::InPort(pc::kPicMaskPort), 0xB8);
  EXPECT_TRUE(pt::CursorVisible());
  pt::StopHeadless();
}

// Monochrome (video mode 7) on our PC_MONO=1 and on the common NO_COLOR
// with any value; an empty NO_COLOR or another PC_MONO keeps colour.
TEST(MachineStart, PcMonoAndNoColorAskForAMonochromeAdapter) {
  struct Case {
    const char* pcMono;   // null: not set
    const char* noColor;  // null: not set
    bool monochrome;
  };
  const Case cases[] = {
      {nullptr, nullptr, false}, {"1", nullptr, true}, {"0", nullptr, false},
      {nullptr, "1", true},      {nullptr, "yes", true}, {nullptr, "", false},
      {"0", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PC_MONO=") + (c.pcMono ? c.pcMono : "(unset)") + " NO_COLOR=" +
                 (c.noColor ? c.noColor : "(unset)"));
    if (c.pcMono) setenv("PC_MONO", c.pcMono, 1);
    else unsetenv("PC_MONO");
    if (c.noColor) setenv("NO_COLOR", c.noColor, 1);
    else unsetenv("NO_COLOR");
    pt::StartHeadless();
    EXPECT_EQ(pc::BiosVideoMode(), c.monochrome ? 7 : 3);
    pt::StopHeadless();
  }
  unsetenv("PC_MONO");
  unsetenv("NO_COLOR");
}

// A machine whose display opens later: before OpenDisplay a key poll finds
// nothing (and does not touch a display that is not there), standard output
// is written as it comes; OpenDisplay opens it once.
TEST(MachineStart, TheDisplayCanBeOpenedLater) {
  pc::SetStandardDisplay(pc::DisplayKind::headless, false);
  pc::headless_control::Reset(false);
  char program[] = "program";
  char* argv[] = {program, nullptr};
  pc::MachineOptions options;
  options.openDisplayLater = true;
  std::string error;
  ASSERT_TRUE(pc::StartMachine(1, argv, options, &error)) << error;
  EXPECT_TRUE(pc::MachineRunning());
  uint16_t key = 0;
  EXPECT_FALSE(pc::BiosPeekKey(&key));
  pc::WaitIdle();
  pc::StdOutWrite("before");
  EXPECT_EQ(pc::headless_control::StdOut(), "before");
  EXPECT_TRUE(pc::OpenDisplay(&error)) << error;
  EXPECT_TRUE(pc::OpenDisplay(&error)) << "a second open is no error";
  pt::PushKey("F1");
  EXPECT_TRUE(pc::BiosPeekKey(&key));
  EXPECT_EQ(key, 0x3B00);
  pc::StopMachine();
  EXPECT_FALSE(pc::OpenDisplay(&error)) << "no machine, no display";
}

}  // namespace
