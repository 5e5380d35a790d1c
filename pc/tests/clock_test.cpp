#include "pc/clock.h"

#include <gtest/gtest.h>

#include "pc/bios_keyboard.h"
#include "pc/testing/headless_harness.h"

namespace pt = pc::testing;

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { pt::StopHeadless(); }
};

TEST_F(ClockTest, TicksCountFromMidnightAt18Point2Hz) {
  struct Case {
    uint8_t hour, minute, second;
    uint32_t ticks;
  } cases[] = {
      {0, 0, 0, 0},
      {0, 0, 10, 182},     // 10 s = 182.06 ticks
      {1, 0, 0, 65543},    // 0x1800B0 / 24
      {12, 0, 0, 786520},  // half of 0x1800B0
  };
  for (const Case& c : cases) {
    pt::HeadlessOptions options;
    options.hour = c.hour;
    options.minute = c.minute;
    options.second = c.second;
    pt::StartHeadless(options);
    EXPECT_EQ(pc::BiosTicks(), c.ticks) << int(c.hour) << ":" << int(c.minute) << ":" << int(c.second);
  }
}

TEST_F(ClockTest, DelayMovesVirtualClockAndRollsOverMidnight) {
  pt::HeadlessOptions options;
  options.year = 1999;
  options.month = 12;
  options.day = 31;
  options.hour = 23;
  options.minute = 59;
  options.second = 59;
  pt::StartHeadless(options);
  uint64_t before = pc::MachineMs();
  pc::Delay(1500);
  EXPECT_EQ(pc::MachineMs() - before, 1500u);
  pc::DosDate date = pc::GetDate();
  pc::DosTime time = pc::GetTime();
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.dayOfWeek, 6);  // a Saturday
  EXPECT_EQ(time.hour, 0);
  EXPECT_EQ(time.second, 0);
  EXPECT_EQ(time.hundredths, 50);
  EXPECT_LT(pc::BiosTicks(), 20u);
}

TEST_F(ClockTest, IdleKeyPollsSpendGrantedTimeThenScriptRunsOut) {
  pt::StartHeadless();
  pt::Idle(10);
  uint64_t before = pc::MachineMs();
  int polls = 0;
  while (!pc::BiosKeyAvailable()) ++polls;
  // 10 ms of polls of 2 ms each, then the empty script answers Esc.
  EXPECT_EQ(polls, 5);
  EXPECT_EQ(pc::MachineMs() - before, 10u);
  EXPECT_EQ(pc::BiosReadKey(), 0x011B);
  EXPECT_TRUE(pt::KeysExhausted());
}
