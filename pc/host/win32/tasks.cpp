// Task contexts on Windows fibers: each context is a fiber with its own
// stack (the system puts a guard page below it), and the main context is
// the calling thread made a fiber at the first switch. Fibers belong to
// one thread: the first switch converts the thread that makes it.
#include "pc/tasks.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "pc/idle.h"
#include "pc/interrupts.h"

namespace pc {

struct TaskContext {
  void* fiber;
  void (*entry)();
  TaskContext* older;  // the context created before this one
};

static struct {
  TaskContext main = {};
  TaskContext* running = nullptr;  // null until the first switch: the main context
  TaskContext* newest = nullptr;   // every context made and not freed
  bool threadConverted = false;
} tasks;

TaskContext* MainTaskContext() { return &tasks.main; }

// The header's inline reads the thread block through gs, which g++ 12
// takes for an access out of bounds of a zero-length array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
static void* CurrentFiber() { return GetCurrentFiber(); }
#pragma GCC diagnostic pop

static void WINAPI TaskStart(void* parameter) {
  auto* self = static_cast<TaskContext*>(parameter);
  // A fresh task starts as if interrupted just before its first
  // instruction with interrupts on, whatever the switcher had turned off.
  EnableInterrupts();
  self->entry();
  fprintf(stderr, "pc: a task's entry procedure returned\n");
  abort();
}

TaskContext* CreateTaskContext(size_t stackBytes, void (*entry)()) {
  if (!entry) return nullptr;
  if (stackBytes < kMinimumTaskStack) stackBytes = kMinimumTaskStack;
  auto* task = new (std::nothrow) TaskContext{};
  if (!task) return nullptr;
  task->entry = entry;
  // The whole stack committed up front, as on DOS, so a deep call never
  // meets a commit failure.
  task->fiber = CreateFiberEx(stackBytes, stackBytes, FIBER_FLAG_FLOAT_SWITCH, TaskStart, task);
  if (!task->fiber) {
    delete task;
    return nullptr;
  }
  task->older = tasks.newest;
  tasks.newest = task;
  KeepAwake();  // its first pass may have something to show
  return task;
}

bool FreeTaskContext(TaskContext* task) {
  if (!task || task == &tasks.main || task == tasks.running) return false;
  TaskContext** link = &tasks.newest;
  while (*link && *link != task) link = &(*link)->older;
  if (!*link) return false;
  *link = task->older;
  DeleteFiber(task->fiber);
  delete task;
  return true;
}

void SwitchTaskContext(TaskContext* from, TaskContext* to) {
  if (from == to || !from || !to) return;
  if (!tasks.threadConverted) {
    tasks.main.fiber = ConvertThreadToFiberEx(nullptr, FIBER_FLAG_FLOAT_SWITCH);
    if (!tasks.main.fiber) tasks.main.fiber = CurrentFiber();  // a fiber already
    tasks.threadConverted = true;
  }
  tasks.running = to;
  SwitchToFiber(to->fiber);
  tasks.running = from;
}

}  // namespace pc
