// The background pass: the printing indicator follows the spooler on each
// new tick, and between ticks the spooler gets exactly one byte a pass.
#include "kaltune/shell/status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/startup.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/idle.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

int unsent = 0;  // bytes the stand-in spooler still holds

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Enter();
    testing::WriteShortMessages(tree_.bin + "KALTUNE.MSG", {{10, "Bar"}, {24, "Printing"}});
    ht::StartHeadless(tree_.Options());
    StartUnits();
    ASSERT_TRUE(Startup());
    shellHooks = ShellHooks{};
    shellHooks.spoolerHasText = [] { return unsent > 0; };
    shellHooks.spoolerSendByte = [] {
      if (unsent > 0) --unsent;
    };
  }
  void TearDown() override {
    shellHooks = ShellHooks{};
    ht::StopHeadless();
    CloseMessages();
    tree_.Leave();
  }
  static std::string Indicator() { return ht::ScreenRow(1).substr(43, 8); }
  // Waits for the next BIOS tick and runs the pass that sees it.
  static void PassOnNewTick() {
    uint32_t tick = pc::BiosTicks();
    while (pc::BiosTicks() == tick) pc::crt::Delay(10);
    BackgroundPass();
  }
  testing::ProgramTree tree_;
};

TEST_F(StatusBarTest, TheIndicatorShowsWhileTheSpoolerHoldsTextAndBytesGoBetweenTicks) {
  unsent = 3;
  PassOnNewTick();
  EXPECT_EQ(Indicator(), "Printing");
  EXPECT_EQ(unsent, 3) << "a pass with a new tick sends nothing";
  for (int expected : {2, 1, 0, 0}) {
    BackgroundPass();  // same tick: one byte
    EXPECT_EQ(unsent, expected);
  }
  EXPECT_EQ(Indicator(), "Printing") << "shown until the next tick looks";
  PassOnNewTick();
  EXPECT_EQ(Indicator(), std::string(8, ' '));
  unsent = 1;
  PassOnNewTick();
  EXPECT_EQ(Indicator(), "Printing");
  EXPECT_EQ(ht::ScreenRow(1)[58], '\xB3') << "the indicator keeps to its cells";
}

// What the pass asks the idle sleep for: the tick after the spooler starts
// or runs dry (the indicator follows then, not at the clock's next
// second), and nothing but the clock's second once the indicator agrees.
TEST_F(StatusBarTest, TheSleepEndsAtTheTickAfterTheSpoolerChangesAndOtherwiseAtTheSecond) {
  auto dueIn = [] {
    uint64_t now = pc::MachineMs();
    return pc::NextDueMoment(now) - now;
  };
  unsent = 1;
  // A tick that is not the second's own, so the two moments differ.
  do PassOnNewTick();
  while (pc::MsUntilNextTick() >= pc::MsUntilSecondTick());
  ASSERT_EQ(Indicator(), "Printing");
  pc::NoteSlept();  // as after a sleep: the test's own tick reads are forgotten
  BackgroundPass();  // same tick: the last byte
  ASSERT_EQ(unsent, 0);
  EXPECT_LE(dueIn(), pc::MsUntilNextTick()) << "run dry: wake at the next tick";

  PassOnNewTick();
  EXPECT_EQ(Indicator(), std::string(8, ' '));
  pc::NoteSlept();
  BackgroundPass();
  EXPECT_EQ(dueIn(), pc::MsUntilSecondTick()) << "idle: only the clock's second";

  unsent = 5;  // a report waits for a printer that is not ready
  pc::NoteSlept();
  BackgroundPass();
  EXPECT_LE(dueIn(), pc::MsUntilNextTick()) << "started: wake at the next tick";
}

}  // namespace
}  // namespace kaltune
