#include "pc/clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/idle.h"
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

// An idle key poll sleeps (spends granted time) until the next moment the
// program could see something change, not for a fixed few milliseconds:
// with nothing due, one poll takes the whole grant.
TEST_F(ClockTest, AnIdleKeyPollWithNothingDueSpendsTheWholeGrant) {
  pt::StartHeadless();
  pt::Idle(10);
  uint64_t before = pc::MachineMs();
  int polls = 0;
  while (!pc::BiosKeyAvailable()) ++polls;
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(pc::MachineMs() - before, 10u);
  EXPECT_EQ(pc::BiosReadKey(), 0x011B);  // then the empty script answers Esc
  EXPECT_TRUE(pt::KeysExhausted());
}

// What the program watches between polls decides where each sleep ends.
TEST_F(ClockTest, IdleKeyPollsEndAtTheMomentsTheProgramWatches) {
  struct Case {
    const char* name;
    uint64_t grantMs;
    void (*betweenPolls)();  // what the program does after each poll
    void (*check)(const std::vector<uint64_t>& returns, uint64_t start);
  };
  static uint64_t wakeAt = 0;
  const Case cases[] = {
      {"a named moment, once", 100, [] { pc::WakeBy(wakeAt); },
       [](const std::vector<uint64_t>& r, uint64_t start) {
         ASSERT_EQ(r.size(), 2u);
         EXPECT_EQ(r[0], start + 40);  // the moment
         EXPECT_EQ(r[1], start + 100);  // passed moments do not wake again
       }},
      {"the tick counter", 300, [] { pc::BiosTicks(); },
       [](const std::vector<uint64_t>& r, uint64_t) {
         ASSERT_GE(r.size(), 5u);  // about 18 a second
         auto tickAt = [](uint64_t ms) {
           pc::UseVirtualClock(1992, 3, 5, 10, 30, 0);
           pc::AdvanceClock(ms);
           return pc::PeekBiosTicks();
         };
         // Every return but the last (the grant's end) is the next tick.
         for (size_t i = 0; i + 1 < r.size(); ++i) {
           uint64_t previous = i == 0 ? 0 : r[i - 1];
           EXPECT_EQ(tickAt(r[i]), tickAt(r[i] - 1) + 1) << "return " << i << " is not at a tick";
           EXPECT_EQ(tickAt(r[i]), tickAt(previous) + 1) << "a tick passed unseen before return " << i;
         }
       }},
      {"the time of day", 3500, [] { pc::GetTime(); },
       [](const std::vector<uint64_t>& r, uint64_t) {
         ASSERT_EQ(r.size(), 4u);  // once a second, and the rest of the grant
         for (size_t i = 0; i < 3; ++i) {
           EXPECT_EQ(r[i] / 1000, i + 1) << "return " << i;  // just after each whole second
           EXPECT_LT(r[i] % 1000, 60u) << "return " << i;  // at the next tick
         }
       }},
      {"the tick counter only paced by", 300, [] { pc::PeekBiosTicks(); },
       [](const std::vector<uint64_t>& r, uint64_t start) {
         ASSERT_EQ(r.size(), 1u);
         EXPECT_EQ(r[0], start + 300);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pt::StartHeadless();  // 10:30:00.000 on the virtual clock
    uint64_t start = pc::MachineMs();
    wakeAt = start + 40;
    c.betweenPolls();
    pt::Idle(c.grantMs);
    std::vector<uint64_t> returns;
    while (!pc::BiosKeyAvailable()) {
      returns.push_back(pc::MachineMs());
      c.betweenPolls();
    }
    c.check(returns, start);
    pt::StopHeadless();
  }
}

// Work pending (data moved, a key taken) makes polls only look, one poll
// for each piece of work: a burst of bytes an interrupt handler put into
// the program's buffer is worked off without a sleep between the bytes.
// Headless, each such poll costs 1 ms of the granted time, no more.
TEST_F(ClockTest, PollsAfterWorkDoNotSleepOnePollAPiece) {
  pt::StartHeadless();
  pt::Idle(50);
  uint64_t before = pc::MachineMs();
  for (int i = 0; i < 3; ++i) pc::KeepAwake();
  for (uint64_t i = 1; i <= 3; ++i) {
    EXPECT_FALSE(pc::BiosKeyAvailable());
    EXPECT_EQ(pc::MachineMs(), before + i) << "poll " << i;
  }
  EXPECT_FALSE(pc::BiosKeyAvailable());
  EXPECT_EQ(pc::MachineMs(), before + 50);
}
