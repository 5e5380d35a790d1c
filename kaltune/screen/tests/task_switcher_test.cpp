/*
 * Tests the cooperative task ring, in which a Yield lets the other tasks run up to their own next
 * Yield before it returns to the caller. The tasks leave their traces in bg, which the tests read
 * between yields. InitTasks takes over the yield vector and RestoreYieldVector puts the old
 * handler back, so each test runs between the two.
 */
#include "kaltune/screen/task_switcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "pc/interrupts.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

struct {
  int passes = 0;
  bool interruptsOnAtStart = false;
  uintptr_t stackAddress = 0;
  std::string log;
} bg;

// The part before the loop runs once, at the first switch to the task. The address of a local
// shows which stack it runs on.
void CountingTask() {
  int onMyStack = 0;
  bg.stackAddress = reinterpret_cast<uintptr_t>(&onMyStack);
  bg.interruptsOnAtStart = pc::InterruptsEnabled();
  for (;;) {
    ++bg.passes;
    Yield();
  }
}

void LoggingTaskA() {
  for (;;) {
    bg.log += "A";
    Yield();
  }
}

void LoggingTaskB() {
  for (;;) {
    bg.log += "B";
    Yield();
  }
}

void ReturningTask() { bg.log += "R"; }

int gOldVectorCalls = 0;
void OldVector() { ++gOldVectorCalls; }

class TaskSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    bg = {};
    bg.log.clear();
    gOldVectorCalls = 0;
    // Set before InitTasks, so that this is the handler RestoreYieldVector brings back.
    pc::SetIntVec(pc::kYieldVector, OldVector);
    InitTasks();
  }
  void TearDown() override {
    RestoreYieldVector();
    pc::testing::StopHeadless();
  }
};

TEST_F(TaskSwitcherTest, EveryYieldRunsOnePassOfTheBackgroundTask) {
  Yield();  // alone in the ring: nothing happens
  EXPECT_EQ(gOldVectorCalls, 0);
  StartTask(20000, CountingTask);
  EXPECT_EQ(bg.passes, 0);  // not started before the first switch
  pc::DisableInterrupts();
  Yield();
  EXPECT_EQ(bg.passes, 1);
  EXPECT_TRUE(bg.interruptsOnAtStart);
  EXPECT_TRUE(pc::InterruptsEnabled());
  int onMainStack = 0;
  uintptr_t mainAddress = reinterpret_cast<uintptr_t>(&onMainStack);
  // The addresses are unsigned, so the smaller is taken from the larger to avoid wrapping.
  uintptr_t distance = mainAddress > bg.stackAddress ? mainAddress - bg.stackAddress : bg.stackAddress - mainAddress;
  EXPECT_GT(distance, 20000u);  // the task ran on a stack of its own
  for (int i = 2; i <= 5; ++i) {
    Yield();
    EXPECT_EQ(bg.passes, i);
  }
}

TEST_F(TaskSwitcherTest, TasksRunInTheOrderTheyWereStarted) {
  StartTask(20000, LoggingTaskA);
  StartTask(20000, LoggingTaskB);
  Yield();
  bg.log += "|";
  Yield();
  // One Yield goes once round the ring, through both tasks, before the test goes on.
  EXPECT_EQ(bg.log, "AB|AB");
}

TEST_F(TaskSwitcherTest, RestoredVectorStopsTheSwitching) {
  StartTask(20000, CountingTask);
  Yield();
  RestoreYieldVector();
  EXPECT_EQ(pc::GetIntVec(pc::kYieldVector), &OldVector);
  Yield();
  EXPECT_EQ(bg.passes, 1);
  EXPECT_EQ(gOldVectorCalls, 1);
}

TEST_F(TaskSwitcherTest, ATaskThatReturnsOnlyYieldsAfterwards) {
  StartTask(20000, ReturningTask);
  StartTask(20000, LoggingTaskB);
  Yield();
  Yield();
  Yield();
  // The first Yield runs both tasks and gives "RB"; the other two add one B each, as the ended
  // task does not run its function again.
  EXPECT_EQ(bg.log, "RBBB");
}

int MappingCount() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

// A program started again in the same process (tests, fuzzing) starts its
// ring again: the stacks of the tasks before go back.
TEST_F(TaskSwitcherTest, StartingAgainGivesBackTheStacksOfEarlierTasks) {
  StartTask(20000, CountingTask);
  Yield();
  int before = MappingCount();
  for (int i = 0; i < 50; ++i) {
    InitTasks();
    StartTask(20000, CountingTask);
    Yield();
  }
  EXPECT_LT(MappingCount(), before + 10) << "50 stacks kept would be 100 mappings more";
  // InitTasks does not reset bg: 1 pass before the loop and 50 in it.
  EXPECT_EQ(bg.passes, 51);  // each start's task ran once
  Yield();
  // Exactly one pass more: an earlier task still in the ring would add its own.
  EXPECT_EQ(bg.passes, 52);
}

}  // namespace
}  // namespace kaltune
