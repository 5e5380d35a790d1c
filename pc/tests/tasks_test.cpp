#include "pc/tasks.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pc/interrupts.h"

namespace {

// A task ring as a program builds it: one record per task, the switch
// handler on software interrupt 7, Yield as the interrupt.
struct TaskRecord {
  TaskRecord* next;
  pc::TaskContext* context;
};

struct Ring {
  TaskRecord records[4];
  int count;
  TaskRecord* current;
  pc::InterruptHandler savedVector;
};

Ring ring;

void SwitchHandler() {
  pc::DisableInterrupts();
  TaskRecord* from = ring.current;
  ring.current = from->next;
  pc::SwitchTaskContext(from->context, ring.current->context);
  pc::EnableInterrupts();
}

void Yield() { pc::SoftwareInterrupt(pc::kYieldVector); }

void InitTasks() {
  ring = {};
  ring.records[0] = {&ring.records[0], pc::MainTaskContext()};
  ring.count = 1;
  ring.current = &ring.records[0];
  ring.savedVector = pc::GetIntVec(pc::kYieldVector);
  pc::SetIntVec(pc::kYieldVector, SwitchHandler);
}

// New tasks go after the last one, in front of the main task.
void StartTask(size_t stackBytes, void (*procedure)()) {
  pc::TaskContext* context = pc::CreateTaskContext(stackBytes, procedure);
  ASSERT_NE(context, nullptr);
  TaskRecord* task = &ring.records[ring.count];
  *task = {&ring.records[0], context};
  ring.records[ring.count - 1].next = task;
  ++ring.count;
}

void RestoreYieldVector() { pc::SetIntVec(pc::kYieldVector, ring.savedVector); }

class TasksRing : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetInterrupts();
    InitTasks();
  }
  void TearDown() override {
    RestoreYieldVector();
    pc::ResetInterrupts();
  }
};

// --- every Yield of the main task runs exactly one background pass ---

std::string trace;
int passes;
bool interruptsOnAtStart;

void BackgroundTask() {
  interruptsOnAtStart = pc::InterruptsEnabled();
  for (;;) {
    ++passes;
    trace += 'B';
    Yield();
  }
}

TEST_F(TasksRing, EachYieldOfTheMainTaskRunsOnePass) {
  trace.clear();
  passes = 0;
  interruptsOnAtStart = false;
  StartTask(20000, BackgroundTask);
  EXPECT_EQ(passes, 0) << "a task starts only when switched to";
  for (int i = 1; i <= 5; ++i) {
    trace += 'M';
    Yield();
    EXPECT_EQ(passes, i);
  }
  EXPECT_EQ(trace, "MBMBMBMBMB");
  EXPECT_TRUE(interruptsOnAtStart);
  EXPECT_TRUE(pc::InterruptsEnabled());
}

// Each task keeps its own locals across switches: with three tasks a Yield
// of the main task runs one pass of each, in ring order.
void CountingTask(char name) {
  int own = 0;
  for (;;) {
    ++own;
    trace += name;
    trace += static_cast<char>('0' + own);
    Yield();
  }
}
void TaskA() { CountingTask('a'); }
void TaskC() { CountingTask('c'); }

TEST_F(TasksRing, ThreeTasksRunInRingOrderWithTheirOwnStacks) {
  trace.clear();
  StartTask(20000, TaskA);
  StartTask(20000, TaskC);
  for (int i = 0; i < 3; ++i) {
    trace += 'M';
    Yield();
  }
  EXPECT_EQ(trace, "Ma1c1Ma2c2Ma3c3");
}

// --- the task's stack carries host calls, recursion and big locals ---

std::string formatted;
size_t depthReached;
bool fileRoundTrip;

size_t Recurse(size_t depth) {
  volatile char frame[128];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return 0;
  return Recurse(depth - 1) + 1 + static_cast<size_t>(frame[0] != static_cast<char>(depth));
}

void HeavyTask() {
  char buffer[64 * 1024];
  memset(buffer, 'x', sizeof buffer);
  buffer[sizeof buffer - 1] = 0;
  char text[256];
  snprintf(text, sizeof text, "%s %d %.3f %zu", "tick", 42, 3.14159, strlen(buffer));
  formatted = text;
  depthReached = Recurse(300);

  FILE* file = tmpfile();
  fileRoundTrip = false;
  if (file) {
    fprintf(file, "%08X|%s", 0xBEEFu, formatted.c_str());
    rewind(file);
    char back[300] = {};
    fileRoundTrip = fgets(back, sizeof back, file) && std::string(back) == "0000BEEF|" + formatted;
    fclose(file);
  }
  for (;;) Yield();
}

TEST_F(TasksRing, SmallRequestedStackStillCarriesHostCalls) {
  formatted.clear();
  depthReached = 0;
  fileRoundTrip = false;
  // The program asks for 20000 bytes; the buffer alone is bigger than that.
  StartTask(20000, HeavyTask);
  Yield();
  EXPECT_EQ(formatted, "tick 42 3.142 65535");
  EXPECT_EQ(depthReached, 300u);
  EXPECT_TRUE(fileRoundTrip);
}

// --- switches are cheap ---

long spins;

void SpinTask() {
  for (;;) {
    ++spins;
    Yield();
  }
}

// The program's tasks share one signal mask: a switch neither saves nor
// restores it (that would be a system call on every switch). A task made
// while a signal was unblocked sees it blocked once the main task blocked it.
sigset_t seenByTask;

void MaskReadingTask() {
  for (;;) {
    pthread_sigmask(SIG_SETMASK, nullptr, &seenByTask);
    Yield();
  }
}

TEST_F(TasksRing, ASwitchLeavesTheSignalMaskAlone) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "switches go through swapcontext here";
#endif
  sigset_t before, blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_FALSE(sigismember(&before, SIGUSR2));
  StartTask(20000, MaskReadingTask);
  Yield();
  EXPECT_FALSE(sigismember(&seenByTask, SIGUSR2));
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  Yield();
  EXPECT_TRUE(sigismember(&seenByTask, SIGUSR2));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  Yield();
  EXPECT_FALSE(sigismember(&seenByTask, SIGUSR2));
}

TEST_F(TasksRing, ManySwitchesAreFast) {
  constexpr long kRounds = 100000;
  spins = 0;
  StartTask(20000, SpinTask);
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kRounds; ++i) Yield();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(spins, kRounds);
  double ns = std::chrono::duration<double, std::nano>(elapsed).count() / (2.0 * kRounds);
  RecordProperty("nsPerSwitch", std::to_string(ns));
  printf("task switch: %.0f ns (%ld round trips)\n", ns, kRounds);
}

// The process's memory mappings: a task stack is two (the stack and its
// guard page).
int MappingCount() {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) ++count;
  return count;
}

TEST_F(TasksRing, AFreedContextGivesItsStackBack) {
  trace.clear();
  passes = 0;
  StartTask(20000, BackgroundTask);
  Yield();
  ASSERT_EQ(passes, 1);
  // Out of the ring, then freed: the main task alone again.
  ring.records[0].next = &ring.records[0];
  ring.count = 1;
  EXPECT_TRUE(pc::FreeTaskContext(ring.records[1].context));
  Yield();
  EXPECT_EQ(passes, 1);

  int before = MappingCount();
  for (int i = 0; i < 50; ++i) {
    pc::TaskContext* context = pc::CreateTaskContext(20000, BackgroundTask);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(pc::FreeTaskContext(context));
  }
  EXPECT_LT(MappingCount(), before + 10) << "50 stacks kept would be 100 mappings more";

  struct Case {
    const char* name;
    pc::TaskContext* context;
  } refused[] = {{"null", nullptr}, {"the main context", pc::MainTaskContext()}};
  for (const Case& c : refused) EXPECT_FALSE(pc::FreeTaskContext(c.context)) << c.name;
}

}  // namespace
